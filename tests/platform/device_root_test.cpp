/*
 * Checks how a device root behaves on the host's disk: what seeding adds to an older root, which
 * files are private, what is cleared away after dead processes, and how calls fail when the root
 * cannot be reached. The tests act through the Windows calls and the host settings, then look at
 * the resulting files directly with std::filesystem. Making a window is the step that brings the
 * process's window table and socket into being, so anything that must be there beforehand is
 * planted first.
 */
#include "platform/device_root.h"

#include "platform/fs/files.h"
#include "platform/fs/find_file.h"
#include "platform/fs/seed.h"
#include "platform/host_settings.h"
#include "platform/registry/registry.h"
#include "platform/state/clock.h"
#include "platform/ui/window.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

using DeviceRoot = test_support::DeviceRootTest;

// Uses lstat, so a link is judged itself and not by its target. A missing file gives 0, which
// fails a comparison with 0600 instead of passing unseen.
unsigned mode_of(const fs::path& path)
{
    struct stat info { };
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// A file that cannot be opened reads as empty text, the same as an empty file.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The id of a process that has ended.
pid_t ended_process()
{
    pid_t pid = fork();
    // _exit leaves without running the exit handlers or flushing the output buffers copied from
    // the test process.
    if (pid == 0)
        _exit(0);
    int status = 0;
    // Reaps the child: until then it stays a zombie, and its id still counts as an existing
    // process.
    waitpid(pid, &status, 0);
    return pid;
}

LRESULT plain_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The result of RegisterClass is not looked at, because an earlier test in the same process may
// have registered the class already. A failure that matters shows as a null window, which callers
// assert against.
HWND make_window()
{
    WNDCLASS wc;
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = u"DeviceRootTest";
    RegisterClass(&wc);
    return CreateWindowEx(0, u"DeviceRootTest", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(DeviceRoot, seed_keeps_what_is_there_and_brings_later_parts_to_older_roots)
{
    // A root laid out before the seed copied the install folder: its mark names the folders only.
    fs::path older = device_root.host("older");
    fs::create_directories(older / ".host");
    std::ofstream(older / ".host" / "seeded") << "1\n";
    fs::create_directories(older / "Program Files/Corvane/skins/bin");
    std::ofstream(older / "Program Files/Corvane/skins/bin/default.skin") << "the user's own";
    // Only .html has a program chosen here; .htm is left open for the seed to fill.
    std::ofstream(older / ".host" / "settings") << "association.html=\\Windows\\pword.exe\n";

    seed_device_root(older);
    // Seeding goes file by file: default.skin keeps its text while frame.bmp, missing from the
    // same folder, is brought in.
    EXPECT_EQ(read_text(older / "Program Files/Corvane/skins/bin/default.skin"), "the user's own");
    EXPECT_TRUE(fs::exists(older / "Program Files/Corvane/skins/bin/frame.bmp"));
    EXPECT_TRUE(fs::exists(older / "Program Files/Corvane/english.lng"));
    EXPECT_FALSE(fs::exists(older / "My Documents")) << "a folder the user removed stays removed";
    EXPECT_TRUE(fs::exists(older / "Windows/cplmain.cpl"));
    EXPECT_TRUE(fs::exists(older / "Program Files/Corvane/help.html"));
    // The missing .htm association is added, and the one chosen for .html is kept.
    EXPECT_EQ(read_text(older / ".host" / "settings"),
        "association.htm=\\Windows\\iexplore.exe\nassociation.html=\\Windows\\pword.exe\n");
    // The old mark is replaced by the names of the parts now laid out, one a line.
    EXPECT_EQ(read_text(older / ".host" / "seeded"), "demo\nfolders\nhelp\nlanguages\nskins\n");
    EXPECT_EQ(mode_of(older / ".host" / "seeded"), 0600u);
}

TEST(DeviceRootContents, root_asked_for_empty_stays_empty_when_used)
{
    test_support::TempDeviceRoot empty(test_support::RootContents::empty);
    // The attribute query uses the root, so the listing below would show anything such a call had
    // laid out by itself.
    EXPECT_EQ(GetFileAttributes(u"\\Temp"), INVALID_FILE_ATTRIBUTES);
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(empty.path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string> {".host"});
}

// Mended: both files were made 0644, open to every user of the machine but for their folder.
TEST_F(DeviceRoot, settings_and_window_table_files_are_private_to_the_user)
{
    ASSERT_TRUE(set_host_setting("screen_dpi", "192"));
    EXPECT_EQ(mode_of(host_dir() / "settings"), 0600u);
    EXPECT_EQ(host_setting("screen_dpi"), "192");

    HWND window = make_window();
    ASSERT_NE(window, nullptr);
    // The table carries the id of the process that owns the window, here the test itself.
    fs::path table = runtime_dir() / "windows" / (std::to_string(getpid()) + ".tab");
    EXPECT_EQ(mode_of(table), 0600u);
    DestroyWindow(window);
}

TEST_F(DeviceRoot, serving_a_root_removes_the_sockets_of_processes_that_died)
{
    fs::path runtime = runtime_dir();
    pid_t dead = ended_process();
    fs::create_directories(runtime / "windows");
    // Empty ordinary files stand in for sockets and tables; the process id in the name is what
    // tells the dead from the living.
    auto plant = [](const fs::path& path) {
        std::ofstream(path) << "";
        return path;
    };
    fs::path dead_socket = plant(runtime / ("ui-" + std::to_string(dead) + ".sock"));
    fs::path dead_table = plant(runtime / "windows" / (std::to_string(dead) + ".tab"));
    // The parent is another process that is alive during the test. The test's own id would not do,
    // since making the window creates a socket of that name.
    fs::path live_socket = plant(runtime / ("ui-" + std::to_string(getppid()) + ".sock"));

    // Nothing is cleared until this call, so all three files must be planted before it.
    HWND window = make_window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(fs::exists(dead_socket));
    EXPECT_FALSE(fs::exists(dead_table));
    EXPECT_TRUE(fs::exists(live_socket));
    EXPECT_TRUE(fs::exists(runtime / ("ui-" + std::to_string(getpid()) + ".sock")));
    DestroyWindow(window);
}

// Mended: a root the host could not look at (here behind a link to itself, which no user's
// rights get past) ended the process with an uncaught filesystem error from the first call
// that asked for the root, the tick count among them.
TEST_F(DeviceRoot, calls_on_a_root_that_cannot_be_reached_fail_without_ending_the_process)
{
    const fs::path loop = device_root.host("loop");
    std::error_code error;
    // The link names itself, so resolving any path through it fails for having too many links.
    fs::create_directory_symlink(loop, loop, error);
    ASSERT_FALSE(error) << error.message();
    set_device_root(loop / "phone");
    EXPECT_NE(device_root_problem(loop / "phone").find("cannot be reached: "), std::string::npos);
    // No value is expected: the call only has to return.
    GetTickCount();
    EXPECT_FALSE(host_setting("screen_width"));
    EXPECT_EQ(GetFileAttributes(u"\\Windows"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CreateFile(u"\\Temp\\x.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
        INVALID_HANDLE_VALUE);
    WIN32_FIND_DATA found;
    EXPECT_EQ(FindFirstFile(u"\\*", &found), INVALID_HANDLE_VALUE);
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    // Goes back to the fixture's root, so that what runs after this body does not work on the
    // unreachable one.
    set_device_root(device_root.path());
}

} // namespace
