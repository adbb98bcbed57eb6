/*
 * Runs the device tool as a child process on the test's own device root and checks that both
 * processes see the same queues, power state, windows and launches. The test sets something up
 * through platform calls, starts the tool, then compares its exit code and printed text. Both
 * tests are skipped when the tool has not been built.
 */
#include "foundation/queue_codes.h"
#include "platform/ipc/msg_queue.h"
#include "platform/ipc/power.h"
#include "platform/process/launch_journal.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace platform;

namespace {

using HostRuntimeToolTest = test_support::DeviceRootTest;

// Takes the folder above the one holding the running test program as the build root, so
// build/tests/x leads to build; moving the test program to another depth breaks the lookup.
std::filesystem::path tool()
{
    auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build / "tools" / "corvane-device" / "corvane-device";
}

// The root option goes in front of the command: "power suspend" becomes "--root <root> power
// suspend". The list is taken by value, so the caller's stays unchanged.
test_support::ChildResult run_tool(const std::filesystem::path& root, std::vector<std::string> args)
{
    args.insert(args.begin(), {"--root", root.string()});
    return test_support::run_child(tool(), args);
}

TEST_F(HostRuntimeToolTest, power_event_reaches_a_registered_queue_as_a_broadcast)
{
    if (!std::filesystem::exists(tool()))
        GTEST_SKIP() << "the device tool is not built beside the tests";
    auto options = foundation::queue_options(foundation::QueueEnd::reader);
    HANDLE queue = CreateMsgQueue(foundation::corvane_queue, &options);
    // The registration must exist before the tool runs, or the tool would not count one notified
    // queue.
    HANDLE registration = RequestPowerNotifications(queue, POWER_NOTIFY_ALL);
    ASSERT_NE(registration, nullptr);

    auto result = run_tool(device_root.path(), {"power", "suspend"});
    ASSERT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output, "suspend: 1 queue notified\n");
    char buffer[536];
    DWORD read = 0, flags = 0;
    ASSERT_TRUE(ReadMsgQueue(queue, buffer, sizeof buffer, &read, 1000, &flags));
    POWER_BROADCAST head;
    ASSERT_GE(read, sizeof head);
    // Copied out because a char buffer need not be aligned for the structure; the size check above
    // must come first.
    std::memcpy(&head, buffer, sizeof head);
    EXPECT_EQ(head.Flags, POWER_STATE_SUSPEND);

    // An unknown state name ends with code 2 and leaves the state at suspend, as the status below
    // shows.
    EXPECT_EQ(run_tool(device_root.path(), {"power", "standby"}).exit_code, 2);
    PowerPolicyNotify(PPN_UNATTENDEDMODE, 1);
    EXPECT_EQ(
        run_tool(device_root.path(), {"power", "status"}).output, "state suspend\nunattended on 1 off 0\n");
    // The registration goes before the queue it refers to.
    StopPowerNotifications(registration);
    CloseMsgQueue(queue);
}

LRESULT plain_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(HostRuntimeToolTest, windows_and_launches_are_listed)
{
    if (!std::filesystem::exists(tool()))
        GTEST_SKIP() << "the device tool is not built beside the tests";
    WNDCLASS wc;
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = u"ToolListed";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(
        0, u"ToolListed", u"Listed title", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    auto listed = run_tool(device_root.path(), {"windows"});
    EXPECT_EQ(listed.exit_code, 0);
    // The search starts at a tab because the column before it is not fixed by the test.
    EXPECT_NE(listed.output.find("\tvisible\tToolListed\tListed title\t0\n"), std::string::npos)
        << listed.output;
    DestroyWindow(window);

    journal_launch(u"\\Windows\\tel.exe", u"+15550100");
    auto launches = run_tool(device_root.path(), {"launches"});
    EXPECT_NE(launches.output.find("\t\\Windows\\tel.exe\t+15550100\n"), std::string::npos)
        << launches.output;
}

} // namespace
