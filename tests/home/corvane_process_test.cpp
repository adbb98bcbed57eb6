// The real program on a seeded root, driven from outside by the device tool as a user and the
// power daemon would: the test reads the daemon's end of the queue itself.

#include "foundation/queue_codes.h"
#include "platform/ipc/msg_queue.h"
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
        platform::CloseMsgQueue(queue);
    }

    std::vector<std::string> environment() const
    {
        return test_support::role_environment(device_root.path(), {"CORVANE_DISPLAY=headless"});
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

} // namespace
