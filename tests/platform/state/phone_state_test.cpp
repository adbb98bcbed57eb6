/*
 * Checks the phone's calls for battery, memory, Bluetooth and sound against settings given as
 * text. Most cases write a host setting, make the call and compare the record it fills with what
 * the setting should become; sound also runs the other way, from a call to the stored setting.
 * ScopedFailure makes a named call fail while it is in scope, to show what the caller's record
 * then holds.
 */
#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/state/bluetooth.h"
#include "platform/state/power_status.h"
#include "platform/state/sound.h"
#include "platform/state/system_info.h"
#include "support/temp_device_root.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

class PhoneStateTest : public test_support::DeviceRootTest { };

// Asks with the record's full size, which the call must return as the number of bytes filled. The
// check is an EXPECT because ASSERT cannot be used in a function that returns a value.
SYSTEM_POWER_STATUS_EX2 power_status()
{
    SYSTEM_POWER_STATUS_EX2 status;
    EXPECT_EQ(GetSystemPowerStatusEx2(&status, sizeof status, TRUE), sizeof status);
    return status;
}

TEST_F(PhoneStateTest, battery_reports_the_set_percentage_or_unknown)
{
    struct Case {
        const char* percent;
        const char* ac;
        int reported;
        int flag;
        int line;
    };
    // The flag follows both settings: 42 on mains is low and charging, while 100 on mains is high
    // alone. A text of 255 is itself the unknown value and comes out unchanged.
    const Case cases[] = {
        {"100", "1", 100, BATTERY_FLAG_HIGH, AC_LINE_ONLINE},
        {"42", "1", 42, BATTERY_FLAG_LOW | BATTERY_FLAG_CHARGING, AC_LINE_ONLINE},
        {"5", "0", 5, BATTERY_FLAG_CRITICAL, AC_LINE_OFFLINE},
        {"0", "0", 0, BATTERY_FLAG_CRITICAL, AC_LINE_OFFLINE},
        {"255", "1", 255, BATTERY_FLAG_UNKNOWN, AC_LINE_ONLINE},
        // What no battery reports is unknown, never a byte cut from a larger number.
        {"356", "0", 255, BATTERY_FLAG_UNKNOWN, AC_LINE_OFFLINE},
        {"-1", "0", 255, BATTERY_FLAG_UNKNOWN, AC_LINE_OFFLINE},
    };
    for (const auto& c : cases) {
        set_host_setting("battery_percent", c.percent);
        set_host_setting("battery_ac", c.ac);
        const auto status = power_status();
        EXPECT_EQ(status.BatteryLifePercent, c.reported) << c.percent;
        EXPECT_EQ(status.BatteryFlag, c.flag) << c.percent;
        EXPECT_EQ(status.ACLineStatus, c.line) << c.percent;
        EXPECT_EQ(status.BatteryLifeTime, BATTERY_LIFE_UNKNOWN);
    }
}

TEST_F(PhoneStateTest, battery_fills_no_more_than_the_given_length_and_fails_untouched)
{
    set_host_setting("battery_percent", "77");
    BYTE record[sizeof(SYSTEM_POWER_STATUS_EX2) + 4];
    // A pattern that no expected value equals shows which bytes the call wrote.
    std::memset(record, 0xAB, sizeof record);
    auto* status = reinterpret_cast<SYSTEM_POWER_STATUS_EX2*>(record);
    // Three bytes end with the percentage, the third field: record[2] takes 77 and record[3] must
    // keep the pattern.
    EXPECT_EQ(GetSystemPowerStatusEx2(status, 3, TRUE), 3u);
    EXPECT_EQ(record[2], 77);
    EXPECT_EQ(record[3], 0xAB);

    ScopedFailure failure("GetSystemPowerStatusEx2");
    // Clears the 77 written above, so that a zero in record[2] afterwards means the failed call
    // wrote nothing there.
    std::memset(record, 0, sizeof record);
    EXPECT_EQ(GetSystemPowerStatusEx2(status, sizeof *status, TRUE), 0u);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(record[2], 0);
    EXPECT_EQ(GetSystemPowerStatusEx2(nullptr, 56, TRUE), 0u);
}

TEST_F(PhoneStateTest, memory_totals_are_never_zero)
{
    MEMORYSTATUS status;
    set_host_setting("memory_total_kb", "0");
    set_host_setting("memory_free_kb", "100");
    GlobalMemoryStatus(&status);
    // A total of zero is replaced by 64 MB, which leaves the 100 KB free as given.
    EXPECT_EQ(status.dwTotalPhys, 64u * 1024 * 1024);
    EXPECT_EQ(status.dwAvailPhys, 100u * 1024);
    EXPECT_NE(status.dwTotalVirtual, 0u);

    // Free memory never exceeds the total, nor goes below nothing.
    set_host_setting("memory_total_kb", "1000");
    // 5000 KB free of 1000 is cut to 1000, so the load is 0 percent.
    set_host_setting("memory_free_kb", "5000");
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwAvailPhys, 1000u * 1024);
    EXPECT_EQ(status.dwMemoryLoad, 0u);
    // A negative amount counts as none free, so the load is 100 percent.
    set_host_setting("memory_free_kb", "-5");
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwAvailPhys, 0u);
    EXPECT_EQ(status.dwMemoryLoad, 100u);
}

// A host of more than 4 GB once showed as a phone with all its memory free: only the total was
// clamped to its 32-bit field.
TEST_F(PhoneStateTest, a_host_larger_than_the_fields_keeps_its_share_in_use)
{
    MEMORYSTATUS status;
    // The free amount is exactly a quarter of the total, and both pass 4 GB in bytes. Clamping
    // each by itself would give two equal fields and a load of 0; the free field must instead be
    // about a quarter of 0xFFFFFFFF, which leaves 75 percent in use.
    set_host_setting("memory_total_kb", "24678056");
    set_host_setting("memory_free_kb", "6169514");
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwTotalPhys, 0xFFFFFFFFu);
    EXPECT_NEAR(static_cast<double>(status.dwAvailPhys) / status.dwTotalPhys, 0.25, 1e-6);
    EXPECT_EQ(status.dwMemoryLoad, 75u);
}

TEST_F(PhoneStateTest, failed_memory_query_leaves_the_record_as_it_was)
{
    ScopedFailure failure("GlobalMemoryStatus");
    // The zeros expected below depend on the record starting out as zero and the failed call
    // leaving them alone.
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwTotalPhys, 0u);
    EXPECT_EQ(status.dwTotalVirtual, 0u);
}

TEST_F(PhoneStateTest, bluetooth_mode_follows_the_setting)
{
    struct Case {
        const char* setting;
        DWORD mode;
        LRESULT tray;
    };
    // "on" means the same as "connectable", and the unknown word "sideways" counts as off.
    const Case cases[] = {
        {"off", BTH_POWER_OFF, 4},
        {"connectable", BTH_CONNECTABLE, 5},
        {"on", BTH_CONNECTABLE, 5},
        {"discoverable", BTH_DISCOVERABLE, 6},
        {"sideways", BTH_POWER_OFF, 4},
    };
    for (const auto& c : cases) {
        set_host_setting("bluetooth", c.setting);
        // 99 is none of the modes, so a call that wrote nothing would show.
        DWORD mode = 99;
        EXPECT_EQ(BthGetMode(&mode), 0) << c.setting;
        EXPECT_EQ(mode, c.mode) << c.setting;
        EXPECT_EQ(bluetooth_tray_status(), c.tray) << c.setting;
    }
    // Errors come back as the result itself, where zero is success.
    EXPECT_EQ(BthGetMode(nullptr), static_cast<int>(ERROR_INVALID_PARAMETER));

    ScopedFailure failure("BthGetMode");
    DWORD mode = 99;
    EXPECT_EQ(BthGetMode(&mode), static_cast<int>(ERROR_SERVICE_NOT_ACTIVE));
    EXPECT_EQ(mode, 99u);
}

TEST_F(PhoneStateTest, sound_mode_persists_in_the_root)
{
    SNDFILEINFO info;
    // The case has written no sound setting yet, and that reads as sound on.
    ASSERT_EQ(SndGetSound(SND_EVENT_ALL, &info), 0);
    EXPECT_EQ(info.sstType, SND_SOUNDTYPE_ON);

    for (const auto type : {SND_SOUNDTYPE_VIBRATE, SND_SOUNDTYPE_NONE, SND_SOUNDTYPE_ON}) {
        SNDFILEINFO set;
        set.sstType = type;
        ASSERT_EQ(SndSetSound(SND_EVENT_ALL, &set, TRUE), 0);
        EXPECT_EQ(host_setting("sound"), sound_type_name(type));
        SNDFILEINFO got;
        // A type the loop does not set, so a match below can only come from the call.
        got.sstType = SND_SOUNDTYPE_DISABLE;
        ASSERT_EQ(SndGetSound(SND_EVENT_ALL, &got), 0);
        EXPECT_EQ(got.sstType, type);
    }
}

TEST_F(PhoneStateTest, sound_file_keeps_its_path_within_the_field)
{
    SNDFILEINFO set;
    set.sstType = SND_SOUNDTYPE_FILE;
    // A sound file needs a path: with the type alone the call returns E_INVALIDARG.
    EXPECT_EQ(SndSetSound(SND_EVENT_ALL, &set, TRUE), static_cast<HRESULT>(0x80070057));

    std::u16string path = u"\\Windows\\Ring.wav";
    // The copy brings no terminator, so the text ends only because the rest of the field is zero.
    std::copy(path.begin(), path.end(), set.szPathName);
    ASSERT_EQ(SndSetSound(SND_EVENT_ALL, &set, TRUE), 0);
    SNDFILEINFO got;
    ASSERT_EQ(SndGetSound(SND_EVENT_ALL, &got), 0);
    EXPECT_EQ(got.sstType, SND_SOUNDTYPE_FILE);
    EXPECT_EQ(std::u16string(got.szPathName), path);

    // A path in the settings longer than the field is cut to it, with its terminator.
    set_host_setting("sound_file", std::string(400, 'a'));
    // MAX_PATH is 260, so 259 of the 400 letters remain.
    ASSERT_EQ(SndGetSound(SND_EVENT_ALL, &got), 0);
    EXPECT_EQ(std::u16string(got.szPathName), std::u16string(MAX_PATH - 1, u'a'));
}

TEST_F(PhoneStateTest, sound_calls_refuse_what_they_do_not_keep)
{
    SNDFILEINFO info;
    EXPECT_EQ(SndGetSound(SND_EVENT_RINGTONELINE1, &info), static_cast<HRESULT>(0x80070057));
    EXPECT_EQ(SndGetSound(SND_EVENT_ALL, nullptr), static_cast<HRESULT>(0x80070057));
    info.sstType = static_cast<SND_SOUNDTYPE>(7);
    EXPECT_EQ(SndSetSound(SND_EVENT_ALL, &info, TRUE), static_cast<HRESULT>(0x80070057));
    // The refusal must come before anything is stored.
    EXPECT_FALSE(host_setting("sound"));
}

} // namespace
