// The real program on a seeded root, driven from outside by the device tool as a user and the
// power daemon would: the test reads the daemon's end of the queue itself.

#include "foundation/queue_codes.h"
#include "home/icons/home_icon.h"
#include "platform/host_settings.h"
#include "platform/ipc/msg_queue.h"
#include "platform/process/launch_journal.h"
#include "platform/process/standin_description.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_device_root.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class CorvaneProcess : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        const auto options = foundation::queue_options(foundation::QueueEnd::reader);
        queue = platform::CreateMsgQueue(foundation::corvane_queue, &options);
        ASSERT_NE(queue, nullptr);
    }

    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close_standins();
        platform::CloseMsgQueue(queue);
    }

    std::vector<std::string> environment() const
    {
        return test_support::role_environment(device_root.path(),
            {"CORVANE_DISPLAY=headless", std::string("CORVANE_STANDIN_BIN=") + CORVANE_STANDIN_PATH});
    }

    // A program of the phone that the home screen starts, as a stand-in that obeys WM_CLOSE.
    void install_standin(const std::string& file) const
    {
        const fs::path path = device_root.host(file);
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            << platform::write_standin_description({u"Program", standin_class, "", true});
    }

    // Every stand-in the program started; none may outlive the case's root.
    static void close_standins()
    {
        const auto windows = [] {
            std::vector<platform::HWND> found;
            platform::EnumWindows(
                [](platform::HWND window, platform::LPARAM list) {
                    char16_t name[32] = {};
                    platform::GetClassName(window, name, 32);
                    if (std::u16string_view(name) == standin_class)
                        reinterpret_cast<std::vector<platform::HWND>*>(list)->push_back(window);
                    return platform::TRUE;
                },
                reinterpret_cast<platform::LPARAM>(&found));
            return found;
        };
        const std::size_t started = platform::launch_journal().size();
        test_support::eventually([&] { return windows().size() >= started; }, 2s);
        for (platform::HWND window : windows())
            platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
        test_support::eventually([&] { return windows().empty(); });
    }

    // The home pages the program starts with: one record per kind and its parameter, on page 0.
    void write_pages(const std::vector<std::pair<std::u16string, std::u16string>>& icons) const
    {
        struct Sink final : foundation::Writer {
            std::size_t write(const void* source, std::size_t n) override
            {
                bytes.append(static_cast<const char*>(source), n);
                return n;
            }
            bool is_open() const override { return true; }
            std::string bytes;
        } sink;
        const auto count = static_cast<std::uint32_t>(icons.size());
        sink.write(&count, 4);
        for (const auto& [kind, parameter] : icons)
            home::save_icon_record(sink, 0, kind, parameter);
        const fs::path path = device_root.host("Program Files/Corvane/pages.db");
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << sink.bytes;
    }

    void pim(std::vector<std::string> words) const
    {
        words.insert(words.begin(), "pim");
        const auto result = tool(words);
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }

    // Waits until two screenshots a little apart are the same: the form or menu that a tap
    // brought is in place, its transition over.
    void wait_until_still()
    {
        const fs::path shot = device_root.host("still.png");
        const auto take = [&] {
            tool({"screenshot", shot.string()});
            std::ifstream in(shot, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        std::this_thread::sleep_for(100ms);
        std::string last = take();
        EXPECT_TRUE(test_support::eventually([&] {
            std::this_thread::sleep_for(150ms);
            std::string now = take();
            const bool still = !now.empty() && now == last;
            last = std::move(now);
            return still;
        }));
    }

    // Taps until the journal holds one more launch than before, for a form that may still be
    // on its way in; the launch it holds then, or an empty record.
    platform::LaunchRecord launch_on_tap(int x, int y)
    {
        const std::size_t before = platform::launch_journal().size();
        for (int tries = 0; tries < 10; ++tries) {
            EXPECT_EQ(tool({"tap", std::to_string(x), std::to_string(y)}).exit_code, 0);
            if (test_support::eventually([&] { return platform::launch_journal().size() > before; }, 500ms))
                return platform::launch_journal().back();
        }
        return {};
    }

    void start(const std::vector<std::string>& arguments)
    {
        pid = test_support::start_process(CORVANE_PROGRAM_PATH, arguments, environment());
        ASSERT_GT(pid, 0);
    }

    test_support::ChildResult tool(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"--root", device_root.path().string()});
        return test_support::run_child(CORVANE_DEVICE_TOOL_PATH, arguments);
    }

    // A second start with the word, which hands it to the running instance and ends.
    int hand_over(const std::string& word) const
    {
        const pid_t second = test_support::start_process(CORVANE_PROGRAM_PATH, {word}, environment());
        int status = 0;
        if (second <= 0 || waitpid(second, &status, 0) != second)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool home_screen_up() const
    {
        return tool({"windows"}).output.find("visible\tFacettoClass_Corvane") != std::string::npos;
    }

    // The exit code once the program has ended by itself, or -1.
    int wait_for_exit(std::chrono::milliseconds limit = 10s)
    {
        int status = 0;
        bool ended = test_support::eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<int> codes_within(std::chrono::milliseconds limit)
    {
        std::vector<int> read;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::uint8_t byte = 0;
            platform::DWORD size = 0;
            platform::DWORD flags = 0;
            if (platform::ReadMsgQueue(queue, &byte, 1, &size, 50, &flags))
                read.push_back(byte);
        }
        return read;
    }

    void screenshot(const std::string& name) const
    {
        const fs::path shots = fs::path(CORVANE_BINARY_DIR) / "screens";
        fs::create_directories(shots);
        // The first frame may still be on its way.
        test_support::ChildResult shot;
        EXPECT_TRUE(test_support::eventually([&] {
            shot = tool({"screenshot", (shots / (name + ".png")).string()});
            return shot.exit_code == 0;
        })) << shot.output;
    }

    static constexpr const char16_t* standin_class = u"CorvaneProcessStandin";

    platform::HANDLE queue = nullptr;
    pid_t pid = -1;
};

TEST_F(CorvaneProcess, a_word_other_than_a_start_word_shows_the_message_box_and_ends_with_0)
{
    for (const std::vector<std::string>& arguments :
        {std::vector<std::string> {"Run"}, std::vector<std::string> {"run "}, std::vector<std::string> {}}) {
        start(arguments);
        ASSERT_TRUE(test_support::eventually([&] {
            return tool({"dialogs"}).output.find("Please run links") != std::string::npos;
        })) << tool({"dialogs"}).output;
        EXPECT_EQ(tool({"dismiss"}).exit_code, 0);
        EXPECT_EQ(wait_for_exit(), 0);
    }
}

TEST_F(CorvaneProcess, lock_handed_over_shows_the_lock_and_a_full_slide_sends_one_17)
{
    start({"run"});
    ASSERT_TRUE(test_support::eventually([&] { return home_screen_up(); }));
    screenshot("home_page_240");
    EXPECT_TRUE(fs::exists(device_root.host("Program Files/Corvane/pages.db")));

    EXPECT_EQ(hand_over("lock"), 0);
    EXPECT_EQ(codes_within(1500ms), std::vector<int> {foundation::MESSAGE_RUNLOCKDONE});
    screenshot("lock_screen_240");

    // Half way along the track the knob springs back and nothing is sent.
    EXPECT_EQ(tool({"stroke", "39", "270", "120", "270", "10"}).exit_code, 0);
    EXPECT_TRUE(codes_within(800ms).empty());

    EXPECT_EQ(tool({"stroke", "39", "270", "236", "270", "24"}).exit_code, 0);
    EXPECT_EQ(codes_within(1500ms), std::vector<int> {foundation::MESSAGE_RUNLOCKEXIT});

    // The plus icon opens the menu, whose Exit ends the program.
    EXPECT_EQ(tool({"tap", "30", "30"}).exit_code, 0);
    std::this_thread::sleep_for(800ms);
    screenshot("plus_menu_240");
    // The panel may still be rising: Exit is tapped again until the program ends. A tap that
    // comes early lands on an empty cell of the grid.
    int exit_code = -1;
    for (int tries = 0; tries < 10 && exit_code < 0; ++tries) {
        EXPECT_EQ(tool({"tap", "196", "117"}).exit_code, 0);
        exit_code = wait_for_exit(1s);
    }
    EXPECT_EQ(exit_code, 0);
}

// The clock stands at Wednesday, 30 December 2026, ten in the morning: lunch is today's, the
// show over the next midnight is the only entry of the two days after.
TEST_F(CorvaneProcess, the_calendar_icon_opens_the_agenda_whose_rows_start_the_calendar_on_their_day)
{
    ASSERT_TRUE(platform::set_host_setting("time_frozen", "2026-12-30 10:00:00"));
    pim({"appointment", "add", "--subject", "Lunch", "--start", "2026-12-30 12:00", "--end",
        "2026-12-30 13:30"});
    pim({"appointment", "add", "--subject", "Late show", "--start", "2026-12-31 22:00", "--end",
        "2027-01-01 01:00"});
    install_standin("Windows/poutlook.exe");
    write_pages(
        {{u"plus", u""}, {u"calendar", u"\\Windows\\Start Menu\\Programs\\Calendar.lnk"}, {u"task", u""}});
    start({"run"});
    ASSERT_TRUE(test_support::eventually([&] { return home_screen_up(); }));
    // A tap before the first frame finds no icon in place.
    screenshot("calendar_icon_240");

    // Rows: the today header, lunch, the tomorrow and day-after headers, then the show.
    EXPECT_EQ(tool({"tap", "90", "30"}).exit_code, 0);
    wait_until_still();
    screenshot("agenda_240");
    platform::LaunchRecord launch = launch_on_tap(120, 176);
    EXPECT_EQ(launch.program, u"\\Windows\\poutlook.exe");
    EXPECT_EQ(launch.parameters, u"calendar -va -d20261231");

    // The agenda closed with the launch; its calendar button opens today.
    EXPECT_EQ(tool({"tap", "90", "30"}).exit_code, 0);
    wait_until_still();
    launch = launch_on_tap(211, 39);
    EXPECT_EQ(launch.program, u"\\Windows\\poutlook.exe");
    EXPECT_EQ(launch.parameters, u"calendar -va -d20261230");
}

TEST_F(CorvaneProcess, the_menu_s_help_button_opens_the_help_document_in_the_viewer_of_its_association)
{
    install_standin("Windows/iexplore.exe");
    ASSERT_TRUE(platform::set_host_setting("association.html", "\\Windows\\iexplore.exe"));
    start({"run"});
    ASSERT_TRUE(test_support::eventually([&] { return home_screen_up(); }));
    screenshot("help_home_240");
    EXPECT_EQ(tool({"tap", "30", "30"}).exit_code, 0);
    wait_until_still();
    const platform::LaunchRecord launch = launch_on_tap(38, 117);
    EXPECT_EQ(launch.program, u"\\Windows\\iexplore.exe");
    EXPECT_EQ(launch.parameters, u"\\Program Files\\Corvane\\help.html");
}

// Ann sorts first; a confirmed choice puts her icon after plus and task, and her card's first
// field is her mobile number.
TEST_F(CorvaneProcess, a_contact_chosen_in_the_list_opens_its_card_whose_action_calls_the_number)
{
    pim({"contact", "add", "--first", "Bo", "--last", "Nilsson"});
    pim({"contact", "add", "--first", "Ann", "--last", "Berg", "--mobile", "+46 70 123 45 67"});
    write_pages({{u"plus", u""}, {u"task", u""}});
    start({"run"});
    ASSERT_TRUE(test_support::eventually([&] { return home_screen_up(); }));
    screenshot("contacts_home_240");

    EXPECT_EQ(tool({"tap", "30", "30"}).exit_code, 0);
    wait_until_still();
    EXPECT_EQ(tool({"tap", "120", "197"}).exit_code, 0);
    wait_until_still();
    screenshot("contacts_list_240");
    EXPECT_EQ(tool({"tap", "100", "49"}).exit_code, 0);
    wait_until_still();
    EXPECT_EQ(tool({"tap", "224", "14"}).exit_code, 0);
    const fs::path pages = device_root.host("Program Files/Corvane/pages.db");
    const auto holds_contact = [&] {
        std::ifstream in(pages, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find(std::string("c\0o\0n\0t\0a\0c\0t\0", 14)) != std::string::npos;
    };
    ASSERT_TRUE(test_support::eventually(holds_contact));

    wait_until_still();
    EXPECT_EQ(tool({"tap", "150", "30"}).exit_code, 0);
    wait_until_still();
    screenshot("contact_card_240");
    const platform::LaunchRecord call = launch_on_tap(207, 149);
    EXPECT_EQ(call.program, u"PhoneMakeCall");
    EXPECT_EQ(call.parameters, u"+46 70 123 45 67");
}

} // namespace
