/*
 * Checks that device state crosses process borders. The device tool runs as a child process on the
 * fixture's root, and its changes are then looked for in a running role program, in the tool's own
 * "show" output, or in a device::Device of this process. Since other processes act in their own
 * time, the tests poll with eventually before relying on them.
 */
#include "device/device.h"
#include "foundation/registry.h"
#include "platform/host_settings.h"
#include "platform/process/shell_execute.h"
#include "platform/process/standin_description.h"
#include "platform/state/bluetooth.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/role_process.h"
#include "support/temp_device_root.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class DeviceStateProcessTest : public test_support::DeviceRootTest {
protected:
    // Puts the root and the "state" command before the words: {"sms", "3"} runs the tool with
    // --root, the path, state, sms, 3.
    test_support::ChildResult tool(const std::vector<std::string>& words)
    {
        std::vector<std::string> arguments {"--root", device_root.path().string(), "state"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return test_support::run_child(CORVANE_DEVICE_TOOL_PATH, arguments);
    }
};

TEST_F(DeviceStateProcessTest, a_running_program_sees_what_the_device_tool_sets)
{
    test_support::RoleProcess program("follow_device_state", device_root.path());
    // The program must report itself ready before the first change, or the tool could be done
    // before anyone follows the state. A value not yet written counts as not ready.
    ASSERT_TRUE(test_support::eventually([] {
        bool ready = false;
        return foundation::reg_read_bool(u"HKEY_CURRENT_USER\\Software\\Tests", u"Device ready", &ready)
            && ready;
    }));
    for (const auto& words : std::vector<std::vector<std::string>> {
             {"sms", "3"}, {"battery", "42", "battery"}, {"bluetooth", "on"}}) {
        const auto result = tool(words);
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }
    // The program gives its verdict as its exit code, so it is waited for after all the settings
    // are made.
    EXPECT_EQ(program.wait(), 0);
}

TEST_F(DeviceStateProcessTest, the_device_tool_refuses_values_the_phone_cannot_hold)
{
    // Covers numbers just outside a range, unknown words, and missing or surplus arguments. "3x"
    // shows that the whole word has to be a number.
    const std::vector<std::vector<std::string>> wrong = {
        {"battery", "101"},
        {"battery", "42", "solar"},
        {"memory", "0", "0"},
        {"memory", "100", "200"},
        {"bluetooth", "sideways"},
        {"sound", "loud"},
        {"sms", "-1"},
        {"sms", "3x"},
        {"signal"},
        {"signal", "101"},
        {"signal", "-1"},
        {"network", "1", "a", "b"},
    };
    for (const auto& words : wrong) {
        const auto result = tool(words);
        EXPECT_EQ(result.exit_code, 2) << words[0] << ": " << result.output;
    }
    EXPECT_EQ(tool({"signal", "101"}).output,
        "corvane-device: the signal RAW strength is 0 to 100 (full), not 101\n");
    EXPECT_EQ(tool({"signal", "100"}).exit_code, 0);
    // The refused sms and bluetooth words left no trace: both still show their resting values, and
    // signal shows the one value accepted, the upper limit itself.
    const auto shown = tool({"show"});
    EXPECT_NE(shown.output.find("sms 0\n"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("bluetooth off\n"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("signal 100\n"), std::string::npos) << shown.output;
}

TEST_F(DeviceStateProcessTest, the_bluetooth_tray_of_another_program_answers_for_the_radio)
{
    setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    // The unnamed stream is closed at the end of this statement, so the description is complete on
    // disk before the launch below reads it.
    std::ofstream(device_root.host("Windows/bttray.exe"), std::ios::binary)
        << platform::write_standin_description({u"Bluetooth", platform::bluetooth_tray_class, "", true});
    platform::SHELLEXECUTEINFO info;
    info.lpFile = u"\\Windows\\bttray.exe";
    ASSERT_TRUE(platform::ShellExecuteEx(&info));
    ASSERT_TRUE(test_support::eventually(
        [] { return platform::FindWindow(platform::bluetooth_tray_class, nullptr); }));

    device::Device device(nullptr);
    EXPECT_FALSE(device.is_bluetooth_on());
    EXPECT_EQ(tool({"bluetooth", "discoverable"}).exit_code, 0);
    // The tool has ended, but the tray is another process, so its new answer is waited for.
    // Discoverable counts as on.
    EXPECT_TRUE(test_support::eventually([&] { return device.is_bluetooth_on(); }));
    // The tray's answer decides, whatever the radio module says.
    platform::set_host_setting("module.bthutil", "off");
    EXPECT_TRUE(device.is_bluetooth_on());

    // Posting returns at once, so the wait below sees to it that the tray's window is gone before
    // the test ends.
    platform::PostMessage(
        platform::FindWindow(platform::bluetooth_tray_class, nullptr), platform::WM_CLOSE, 0, 0);
    EXPECT_TRUE(test_support::eventually(
        [] { return !platform::FindWindow(platform::bluetooth_tray_class, nullptr); }));
}

} // namespace
