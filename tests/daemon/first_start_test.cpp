// The programs as a new user starts them: from the build tree, with nothing in the environment
// but the root and the display, on a root that does not exist yet.

#include "platform/device_root.h"
#include "platform/unix_socket.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_device_root.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::eventually;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The column of every line of a listing (0 first).
std::vector<std::string> column(const std::string& listing, std::size_t index)
{
    std::vector<std::string> values;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string field;
        for (std::size_t i = 0; i <= index && std::getline(fields, field, '\t'); ++i) { }
        values.push_back(field);
    }
    return values;
}

// The processes a process started, as the kernel lists them.
std::vector<pid_t> children_of(pid_t parent)
{
    std::istringstream text(
        read_file("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children"));
    std::vector<pid_t> children;
    for (pid_t child = 0; text >> child;)
        children.push_back(child);
    return children;
}

// Runs the program to its end as a user who cannot search the folder: by its mode, or for
// root, which passes every mode, as another user. What it printed and its exit code.
test_support::ChildResult run_locked_out(const fs::path& program, const fs::path& folder,
    const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::vector<std::string> words = arguments;
    fs::path runner = program;
    if (geteuid() == 0) {
        words.insert(words.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program.string()});
        runner = "/usr/bin/setpriv";
    }
    std::error_code error;
    fs::permissions(folder, fs::perms::none, error);
    auto result = test_support::run_child_with(runner, words, environment);
    fs::permissions(folder, fs::perms::owner_all, error);
    return result;
}

class FirstStart : public test_support::DeviceRootTest {
protected:
    void TearDown() override
    {
        for (const auto& root : roots)
            end_programs_of(root);
        for (pid_t pid : started)
            kill(pid, SIGKILL);
        for (pid_t pid : started)
            waitpid(pid, nullptr, 0);
        std::error_code error;
        for (const auto& root : roots)
            fs::remove_all(platform::runtime_dir_of(root), error);
    }

    // What a new user's shell holds: the root, the display and nothing else of ours.
    std::vector<std::string> environment(const fs::path& root) const
    {
        return test_support::role_environment(root, {"CORVANE_DISPLAY=headless"});
    }

    test_support::ChildResult tool(const fs::path& root, std::vector<std::string> words) const
    {
        words.insert(words.begin(), {"--root", root.string()});
        return test_support::run_child(CORVANE_DEVICE_TOOL_PATH, words);
    }

    pid_t start(
        const fs::path& program, const std::vector<std::string>& words, const fs::path& root, int output = -1)
    {
        const pid_t pid = test_support::start_process(program, words, environment(root), output);
        if (pid > 0)
            started.push_back(pid);
        return pid;
    }

    // A root below the test's own that nothing has made yet.
    fs::path fresh_root(const std::string& name)
    {
        roots.push_back(device_root.host(name));
        return roots.back();
    }

    // Every program with a window on the root: the home screen and what it started.
    void end_programs_of(const fs::path& root) const
    {
        std::error_code error;
        if (fs::exists(root, error))
            test_support::end_window_owners(tool(root, {"windows"}).output);
    }

    static bool home_screen_up(const test_support::ChildResult& windows)
    {
        return windows.output.find("visible\tFacettoClass_Corvane") != std::string::npos;
    }

    static bool laid_out(const fs::path& root)
    {
        const std::string mark = read_file(root / ".host" / "seeded");
        return mark.find("demo\n") != std::string::npos && mark.find("skins\n") != std::string::npos;
    }

    std::vector<fs::path> roots;
    std::vector<pid_t> started;
};

// Mended: the stand-ins were looked for only beside the home screen, so that under the run
// script no icon started anything.
TEST_F(FirstStart, run_script_gives_a_home_screen_whose_icons_start_their_programs)
{
    const fs::path source = CORVANE_SOURCE_DIR;
    const fs::path build = CORVANE_BINARY_DIR;
    const std::string preset = build.filename().string();
    std::error_code error;
    if (!fs::equivalent(source / "build" / preset, build, error))
        GTEST_SKIP() << "the build tree is not one of the presets' trees";
    const fs::path root = fresh_root("phone");
    const fs::path output = device_root.host("run-script.txt");
    const int output_fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(output_fd, 0);
    const pid_t script
        = start(source / "tools" / "run-corvane.sh", {"--no-build", "--preset", preset}, root, output_fd);
    close(output_fd);
    ASSERT_GT(script, 0);
    ASSERT_TRUE(eventually([&] { return home_screen_up(tool(root, {"windows"})); }, std::chrono::seconds(60)))
        << read_file(output);

    // The daemon and the home screen, which the script started.
    const std::vector<pid_t> programs = children_of(script);
    EXPECT_EQ(programs.size(), 2u);
    started.insert(started.end(), programs.begin(), programs.end());

    // The phone icon, first row: the first frames may still be moving in.
    std::string launches;
    for (int tries = 0; tries < 20 && launches.empty(); ++tries) {
        EXPECT_EQ(tool(root, {"tap", "90", "30"}).exit_code, 0);
        eventually([&] { return !(launches = tool(root, {"launches"}).output).empty(); },
            std::chrono::milliseconds(500));
    }
    EXPECT_NE(launches.find("\t\\Windows\\cprog.exe\t"), std::string::npos) << launches << read_file(output);
    EXPECT_TRUE(eventually([&] {
        return tool(root, {"windows"}).output.find("\tPhone\t") != std::string::npos;
    })) << "the stand-in of the phone program shows its window";
    EXPECT_EQ(read_file(output).find("cannot start"), std::string::npos) << read_file(output);

    // The home screen's end ends the script, which tells the daemon to end and waits for it.
    end_programs_of(root);
    int status = 0;
    ASSERT_TRUE(eventually([&] { return waitpid(script, &status, WNOHANG) == script; }));
    started.erase(std::remove(started.begin(), started.end(), script), started.end());
    for (pid_t program : programs) {
        const bool ended = eventually([&] { return kill(program, 0) != 0; });
        EXPECT_TRUE(ended) << "the script left " << program << " running";
        if (ended)
            started.erase(std::remove(started.begin(), started.end(), program), started.end());
    }
}

// Mended: the daemon and the home screen both laid a fresh root out, and the demo contacts and
// appointments were stored twice.
TEST_F(FirstStart, programs_started_together_lay_a_fresh_root_out_once)
{
    const fs::path reference = fresh_root("reference");
    ASSERT_EQ(tool(reference, {"windows"}).exit_code, 0);
    const auto contacts = tool(reference, {"pim", "contact", "list"});
    const auto appointments = tool(reference, {"pim", "appointment", "list"});
    ASSERT_EQ(contacts.exit_code, 0) << contacts.output;
    ASSERT_EQ(column(contacts.output, 1).size(), 6u) << contacts.output;
    ASSERT_EQ(column(appointments.output, 3).size(), 10u) << appointments.output;

    const platform::UniqueFd quiet(open("/dev/null", O_WRONLY | O_CLOEXEC));
    for (int round = 0; round < 20; ++round) {
        const fs::path root = fresh_root("round-" + std::to_string(round));
        const std::size_t before = started.size();
        start(CORVANE_WAKEWARD_PATH, {}, root);
        start(CORVANE_PROGRAM_PATH, {"run"}, root);
        const pid_t listing
            = start(CORVANE_DEVICE_TOOL_PATH, {"--root", root.string(), "windows"}, root, quiet.get());
        ASSERT_EQ(started.size(), before + 3);
        int status = 0;
        ASSERT_EQ(waitpid(listing, &status, 0), listing);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        started.pop_back();
        ASSERT_TRUE(eventually([&] { return laid_out(root); }, std::chrono::seconds(30)))
            << "round " << round;

        EXPECT_EQ(tool(root, {"pim", "contact", "list"}).output, contacts.output) << "round " << round;
        EXPECT_EQ(
            column(tool(root, {"pim", "appointment", "list"}).output, 3), column(appointments.output, 3))
            << "round " << round;

        end_programs_of(root);
        for (std::size_t i = before; i < started.size(); ++i)
            kill(started[i], SIGKILL);
        for (std::size_t i = before; i < started.size(); ++i)
            waitpid(started[i], nullptr, 0);
        started.resize(before);
    }
}

// Mended: on a root they could not search, the programs ended with an uncaught filesystem
// error (exit 134) from their first look at the clock.
TEST_F(FirstStart, a_root_that_cannot_be_searched_ends_each_program_with_one_message)
{
    const fs::path closed = device_root.host("closed");
    const fs::path root = closed / "phone";
    std::error_code error;
    ASSERT_TRUE(fs::create_directories(root, error)) << error.message();
    struct Case {
        fs::path program;
        std::vector<std::string> arguments;
        std::string name;
    } cases[] = {
        {CORVANE_PROGRAM_PATH, {"run"}, "corvane"},
        {CORVANE_WAKEWARD_PATH, {}, "wakeward"},
        {CORVANE_DEVICE_TOOL_PATH, {"windows"}, "corvane-device"},
    };
    for (const auto& c : cases) {
        const auto result = run_locked_out(c.program, closed, c.arguments, environment(root));
        EXPECT_EQ(result.exit_code, 1) << result.output;
        EXPECT_EQ(result.output,
            c.name + ": device root " + root.string() + " cannot be reached: Permission denied\n");
    }
}

} // namespace
