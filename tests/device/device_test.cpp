/*
 * Checks the phone's Device object against a temporary device root, where registry values, host
 * settings and forced call failures take the place of real phone state. A test usually makes a
 * Device, plants a value and compares what a query returns, so queries are held to reading state
 * when they are called. Forced failures and switched-off modules show the fallback a caller gets
 * when the platform cannot answer. Only one Device may live at a time, so an earlier one must
 * leave scope before the next is made.
 */
#include "device/device.h"

#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/fail_switch.h"
#include "platform/gdi/icons.h"
#include "platform/host_settings.h"
#include "platform/process/launch_journal.h"
#include "platform/state/bluetooth.h"
#include "platform/state/phone_state.h"
#include "platform/ui/registered_messages.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"
#include "support/temp_device_root.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace platform;
using device::Device;
using device::SoundMode;

namespace {

class DeviceTest : public test_support::DeviceRootTest { };

TEST_F(DeviceTest, missing_state_reads_as_nothing)
{
    Device device(nullptr);
    EXPECT_EQ(device.get_unread_sms_count(), 0);
    EXPECT_EQ(device.get_unread_email_count(), 0);
    EXPECT_EQ(device.get_active_tasks(), 0);
    EXPECT_EQ(device::get_missed_call_count(), 0);
    EXPECT_EQ(device.get_operator_name(u"No service"), u"No service");
    EXPECT_EQ(device.get_signal_strength(), 0.0);
    EXPECT_FALSE(device.is_network_connected());
    EXPECT_FALSE(device.is_desktop_connected());
}

TEST_F(DeviceTest, state_queries_read_the_phone_state_in_the_registry)
{
    Device device(nullptr);
    // The values go in after the Device is made, so a count cached at construction would stay at
    // zero and fail here.
    foundation::reg_write_dword(unread_sms_key, u"Count", 3);
    foundation::reg_write_dword(unread_email_key, u"Count", 12);
    foundation::reg_write_dword(tasks_key, u"Active", 2);
    foundation::reg_write_dword(user_phone_key, u"Missed Call Count", 4);
    foundation::reg_write_string(machine_phone_key, u"Current Operator Name", u"Hemlo Net");
    foundation::reg_write_dword(machine_phone_key, u"Signal Strength Raw", 87);
    EXPECT_EQ(device.get_unread_sms_count(), 3);
    EXPECT_EQ(device.get_unread_email_count(), 12);
    EXPECT_EQ(device.get_active_tasks(), 2);
    EXPECT_EQ(device::get_missed_call_count(), 4);
    EXPECT_EQ(device.get_operator_name(u"x"), u"Hemlo Net");
    EXPECT_DOUBLE_EQ(device.get_signal_strength(), 0.87);

    // The raw strength is signed, and an operator that is not a text is the default.
    foundation::reg_write_dword(machine_phone_key, u"Signal Strength Raw", -5);
    // -5 is stored as the DWORD 0xFFFFFFFB; taken as unsigned it would come out near 42949673
    // instead of -5 / 100 = -0.05.
    EXPECT_DOUBLE_EQ(device.get_signal_strength(), -0.05);
    foundation::reg_write_dword(machine_phone_key, u"Current Operator Name", 7);
    EXPECT_EQ(device.get_operator_name(u"x"), u"x");
}

// Both conditions must hold: a count above zero and a description that is not empty. A count of 3
// with two names still connects, so the count is not compared with the number of names.
TEST_F(DeviceTest, a_connection_needs_a_count_and_a_description)
{
    struct Case {
        int count;
        const char16_t* descriptions;
        bool connected;
    };
    const Case cases[] = {
        {1, u"GPRS", true},
        {1, u"", false},
        {0, u"GPRS", false},
        {-1, u"GPRS", false},
        {3, u"GPRS; WLAN", true},
    };
    Device device(nullptr);
    for (const auto& c : cases) {
        foundation::reg_write_dword(network_connections_key, u"Count", c.count);
        foundation::reg_write_string(network_connections_key, u"Descriptions", c.descriptions);
        EXPECT_EQ(device.is_network_connected(), c.connected) << c.count;
        EXPECT_FALSE(device.is_desktop_connected());
    }
    foundation::reg_write_dword(desktop_connections_key, u"Count", 1);
    foundation::reg_write_string(desktop_connections_key, u"Descriptions", u"ActiveSync");
    EXPECT_TRUE(device.is_desktop_connected());
}

TEST_F(DeviceTest, battery_level_is_the_percentage_in_hundredths)
{
    Device device(nullptr);
    set_host_setting("battery_percent", "42");
    EXPECT_DOUBLE_EQ(device.get_battery_level(), 0.42);
    // Values above 100 pass through without a clamp: 255 / 100 gives 2.55, so a caller drawing the
    // level must expect more than 1.
    set_host_setting("battery_percent", "255");
    EXPECT_DOUBLE_EQ(device.get_battery_level(), 2.55);
    // The failure lasts as long as this object, so it must be named and stay in scope over the
    // query.
    ScopedFailure failure("GetSystemPowerStatusEx2");
    EXPECT_DOUBLE_EQ(device.get_battery_level(), 0.0);
}

TEST_F(DeviceTest, memory_load_is_the_used_share)
{
    Device device(nullptr);
    set_host_setting("memory_total_kb", "1000");
    // The used share is (1000 - 250) / 1000 = 0.75. The virtual figures are not set here, so their
    // 0.5 rests on the platform's defaults.
    set_host_setting("memory_free_kb", "250");
    double physical = -1, virtual_memory = -1;
    device.get_memory_load(physical, virtual_memory);
    EXPECT_DOUBLE_EQ(physical, 0.75);
    EXPECT_DOUBLE_EQ(virtual_memory, 0.5);
}

// A total of 0 once gave a NaN load that became an arbitrary integer on screen.
TEST_F(DeviceTest, memory_load_of_a_zero_total_is_zero)
{
    Device device(nullptr);
    ScopedFailure failure("GlobalMemoryStatus");
    double physical = -1, virtual_memory = -1;
    device.get_memory_load(physical, virtual_memory);
    EXPECT_EQ(physical, 0.0);
    EXPECT_EQ(virtual_memory, 0.0);
}

// A global, because a window procedure is a plain function and this window carries no data of its
// own. The test sets it before each query.
LRESULT tray_answer = 0;

// RegisterWindowMessage returns the same number for the same text, so asking again here is enough
// to recognise the query. The number is known only at run time, which rules out a case label.
LRESULT tray_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == RegisterWindowMessage(bluetooth_status_message))
        return tray_answer;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The radio is discoverable throughout, so a false result can come only from the tray. Of the
// answers tried, 4 alone ends as off; 0, 3, 5 and 6 end as on.
TEST_F(DeviceTest, bluetooth_tray_answer_decides_over_the_radio_mode)
{
    Device device(nullptr);
    set_host_setting("bluetooth", "discoverable");
    WNDCLASS wc;
    wc.lpfnWndProc = tray_proc;
    wc.lpszClassName = bluetooth_tray_class;
    ASSERT_TRUE(RegisterClass(&wc));
    HWND tray
        = CreateWindowEx(0, bluetooth_tray_class, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(tray, nullptr);
    struct Case {
        LRESULT answer;
        bool on;
    };
    for (const Case c : {Case {4, false}, Case {5, true}, Case {6, true}, Case {0, true}, Case {3, true}}) {
        tray_answer = c.answer;
        EXPECT_EQ(device.is_bluetooth_on(), c.on) << c.answer;
    }
    // The window goes before its class, since a class with open windows cannot be unregistered.
    // The radio mode then decides again.
    DestroyWindow(tray);
    UnregisterClass(bluetooth_tray_class, nullptr);
    EXPECT_TRUE(device.is_bluetooth_on());
}

// With no tray window to ask, the radio mode decides. A failing BthGetMode, a missing function and
// a missing module end alike, as off, although the setting still says connectable.
TEST_F(DeviceTest, bluetooth_without_a_tray_is_the_radio_mode)
{
    Device device(nullptr);
    EXPECT_FALSE(device.is_bluetooth_on());
    set_host_setting("bluetooth", "connectable");
    EXPECT_TRUE(device.is_bluetooth_on());
    {
        ScopedFailure failure("BthGetMode");
        EXPECT_FALSE(device.is_bluetooth_on());
    }
    set_host_setting("module.bthutil.BthGetMode", "off");
    EXPECT_FALSE(device.is_bluetooth_on());
    set_host_setting("module.bthutil.BthGetMode", "");
    set_host_setting("module.bthutil", "off");
    EXPECT_FALSE(device.is_bluetooth_on());
}

TEST_F(DeviceTest, sound_mode_round_trips_through_the_shell_module)
{
    Device device(nullptr);
    EXPECT_EQ(device.get_sound_mode(), SoundMode::ring);
    for (const auto mode : {SoundMode::vibrate, SoundMode::silent, SoundMode::ring}) {
        device.set_sound_mode(mode);
        EXPECT_EQ(device.get_sound_mode(), mode);
    }
    device.set_sound_mode(SoundMode::silent);
    EXPECT_EQ(host_setting("sound"), "none");
}

TEST_F(DeviceTest, sound_mode_without_the_shell_module_is_silent_and_fixed)
{
    set_host_setting("module.aygshell", "off");
    Device device(nullptr);
    EXPECT_EQ(device.get_sound_mode(), SoundMode::silent);
    device.set_sound_mode(SoundMode::vibrate);
    // The setter wrote no setting at all. Comparing modes could not show this, because the getter
    // answers silent either way without the module.
    EXPECT_FALSE(host_setting("sound"));
}

TEST_F(DeviceTest, sound_mode_with_one_function_missing)
{
    set_host_setting("module.aygshell.SndSetSound", "off");
    set_host_setting("sound", "vibrate");
    Device device(nullptr);
    EXPECT_EQ(device.get_sound_mode(), SoundMode::vibrate);
    device.set_sound_mode(SoundMode::ring);
    EXPECT_EQ(device.get_sound_mode(), SoundMode::vibrate);
}

// Order 1 puts the last name first; 0 and also 2 put the first name first. The space is added only
// between two names that are present, so a lone Lovelace gets no leading blank. The company serves
// only when both names are empty.
TEST_F(DeviceTest, contact_display_name_follows_the_name_order)
{
    struct Case {
        int order;
        const char16_t* first;
        const char16_t* last;
        const char16_t* company;
        const char16_t* shown;
    };
    const Case cases[] = {
        {0, u"Ada", u"Lovelace", u"Engines", u"Ada Lovelace"},
        {1, u"Ada", u"Lovelace", u"Engines", u"Lovelace Ada"},
        {0, u"", u"Lovelace", u"", u"Lovelace"},
        {1, u"Ada", u"", u"", u"Ada"},
        {0, u"", u"", u"Engines", u"Engines"},
        {2, u"Ada", u"Lovelace", u"", u"Ada Lovelace"},
        {1, u"", u"", u"", u""},
    };
    Device device(nullptr);
    for (const auto& c : cases) {
        device.set_name_order(c.order);
        EXPECT_EQ(device.get_contact_display_name(c.first, c.last, c.company), c.shown)
            << utf16_to_utf8(c.shown);
    }
}

TEST_F(DeviceTest, program_paths_are_lower_case_device_paths)
{
    Device device(nullptr);
    std::u16string path;
    EXPECT_TRUE(device.get_outlook_path(path));
    EXPECT_EQ(path, u"\\windows\\poutlook.exe");
    EXPECT_TRUE(device.get_activesync_path(path));
    EXPECT_EQ(path, u"\\windows\\repllog.exe");
    EXPECT_TRUE(device.get_camera_path(path));
    EXPECT_EQ(path, u"\\windows\\camera.exe");
    EXPECT_TRUE(device.get_browser_path(path));
    EXPECT_EQ(path, u"\\windows\\iexplore.exe");
}

TEST_F(DeviceTest, calls_go_through_the_phone_module)
{
    Device device(nullptr);
    EXPECT_TRUE(device.make_call(u"+1 555 0100"));
    auto journal = launch_journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].program, u"PhoneMakeCall");
    EXPECT_EQ(journal[0].parameters, u"+1 555 0100");

    // The module is withdrawn after a call has succeeded on the same Device, so its earlier
    // presence must not be remembered.
    set_host_setting("module.phone", "off");
    EXPECT_FALSE(device.make_call(u"+1 555 0100"));
    EXPECT_EQ(launch_journal().size(), 1u);
}

TEST_F(DeviceTest, start_up_writes_the_device_description_to_its_log)
{
    set_host_setting("oem_name", "Hemlo Touch");
    {
        // The inner scope ends the Device before its log is read, and the check after it shows
        // that destruction clears the instance.
        Device device(nullptr);
        EXPECT_EQ(Device::instance(), &device);
        EXPECT_EQ(device.get_model_name(), u"Hemlo Touch");
        EXPECT_NE(device.get_default_icon(), nullptr);
        EXPECT_EQ(device.get_program_keys().size(), 23u);
        EXPECT_EQ(device.get_program_keys().front(), u"camera");
        EXPECT_EQ(device.get_program_keys().back(), u"file");
        EXPECT_EQ(device.get_element_kinds(),
            (std::vector<std::u16string> {
                u"profile", u"clock", u"memory", u"bluetooth", u"battery", u"operator"}));
    }
    EXPECT_EQ(Device::instance(), nullptr);
    std::ifstream in(device_root.host("Program Files/Corvane/device.log"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    ASSERT_GE(raw.size(), 2u);
    std::u16string text;
    // The text is UTF-16, low byte first: bytes 44 00 become 0x0044, the D of Device. Reading
    // starts behind the two-byte mark, and i + 1 < size drops a lone last byte instead of reading
    // past the end.
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
        text += static_cast<char16_t>(
            static_cast<unsigned char>(raw[i]) | static_cast<unsigned char>(raw[i + 1]) << 8);
    EXPECT_EQ(text.rfind(u"Device Info v=1&OSmajor=", 0), 0u) << utf16_to_utf8(text);
    EXPECT_NE(text.find(u"&OEM=Hemlo Touch"), std::u16string::npos);
    // The settings applets follow; a root without control-panel modules has none.
    EXPECT_TRUE(text.ends_with(u"\nDevice Name Hemlo Touch\nSettings applets :\n")) << utf16_to_utf8(text);
}

// Both destroy calls succeed, so the handles are separate and still open when the caller gets
// them. A path naming no file gives null.
TEST_F(DeviceTest, file_icons_belong_to_the_caller)
{
    Device device(nullptr);
    HICON large = device.get_file_icon(u"\\Windows");
    HICON small = device.get_small_file_icon(u"\\Windows");
    ASSERT_NE(large, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(DestroyIcon(large));
    EXPECT_TRUE(DestroyIcon(small));
    EXPECT_EQ(device.get_file_icon(u"\\no such file.txt"), nullptr);
}

using DeviceDeathTest = DeviceTest;

// The fixture alias ends in DeathTest, which makes GoogleTest run this suite ahead of the ordinary
// ones. The threadsafe style starts the test program afresh for the child process, and the exit
// happens there.
TEST_F(DeviceDeathTest, a_second_device_ends_the_program)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Device first(nullptr);
            Device second(nullptr);
        },
        testing::ExitedWithCode(static_cast<int>(foundation::gluck_exit_code)), "");
}

} // namespace
