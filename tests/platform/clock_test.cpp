/*
 * Checks the conversion between calendar dates and FILETIME counts, and the host settings that
 * freeze or shift the tick count and the local time. The conversion tests need no device root and
 * use plain TEST; the others write settings, so they run on the fixture's root. Each of those
 * writes a setting and then reads the clock through the Windows call, which must show the change
 * at once. Times are compared and subtracted as single integers made by units_of.
 */
#include "platform/state/clock.h"

#include "platform/host_settings.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <cstdint>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class ClockTest : public test_support::DeviceRootTest { };

// Fills every field but wDayOfWeek, so the weekday of a value made here must not be compared; Case
// carries the expected one apart.
SYSTEMTIME date(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0, WORD ms = 0)
{
    SYSTEMTIME time;
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = ms;
    return time;
}

// A date that cannot be converted marks the test as failed but does not stop it, and the number
// returned then means nothing.
std::int64_t units_of(const SYSTEMTIME& time)
{
    FILETIME file_time;
    EXPECT_TRUE(SystemTimeToFileTime(&time, &file_time));
    // The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
    // undefined.
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime);
}

} // namespace

TEST(FileTimeConversion, known_dates_map_to_their_counts_and_back)
{
    struct Case {
        SYSTEMTIME time;
        std::int64_t units;
        // Counted from Sunday as 0, so the Monday 1601-01-01 is 1.
        WORD day_of_week;
    };
    // The first row is the start of the count. The second is 11644473600 seconds later, times
    // 10000000 units a second. The third is the last millisecond of a leap day in a century year.
    const Case cases[] = {
        {date(1601, 1, 1), 0, 1},
        {date(1970, 1, 1), 116444736000000000LL, 4},
        {date(2000, 2, 29, 23, 59, 59, 999), 125963423999990000LL, 2},
        {date(2000, 11, 22, 14, 5, 9), 126193755090000000LL, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.wYear);
        EXPECT_EQ(units_of(c.time), c.units);
        auto bits = static_cast<std::uint64_t>(c.units);
        FILETIME file_time {static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&file_time, &back));
        EXPECT_EQ(back.wYear, c.time.wYear);
        EXPECT_EQ(back.wMonth, c.time.wMonth);
        EXPECT_EQ(back.wDay, c.time.wDay);
        EXPECT_EQ(back.wHour, c.time.wHour);
        EXPECT_EQ(back.wMinute, c.time.wMinute);
        EXPECT_EQ(back.wSecond, c.time.wSecond);
        EXPECT_EQ(back.wMilliseconds, c.time.wMilliseconds);
        EXPECT_EQ(back.wDayOfWeek, c.day_of_week);
    }
}

TEST(FileTimeConversion, dates_that_do_not_exist_are_refused)
{
    FILETIME out;
    // 1900 divides by 100 but not by 400, so it has no 29 February; 1600-12-31 is the day before
    // the count starts. The rest each put one field just outside its range.
    for (const SYSTEMTIME& bad : {date(1900, 2, 29), date(2001, 2, 29), date(1600, 12, 31), date(2000, 13, 1),
             date(2000, 4, 31), date(2000, 1, 0), date(2000, 1, 1, 24), date(2000, 1, 1, 0, 60),
             date(2000, 1, 1, 0, 0, 0, 1000)}) {
        // Cleared each round, or the error left by the previous date would pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&bad, &out));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The top bit of the high half makes the 64-bit count negative when read as signed.
    FILETIME negative {0, 0x80000000};
    SYSTEMTIME time;
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &time));
}

TEST_F(ClockTest, a_frozen_tick_count_reads_its_value)
{
    ASSERT_TRUE(set_host_setting("tick_frozen_ms", "4294967290"));
    EXPECT_EQ(GetTickCount(), 4294967290u);
    // With the offset added the count would wrap to 994, so the unchanged value shows that a
    // frozen count ignores the offset.
    ASSERT_TRUE(set_host_setting("tick_offset_ms", "1000"));
    EXPECT_EQ(GetTickCount(), 4294967290u);
}

// The tick count keeps its settings between calls; a change by another process or a switch to
// another root must still reach the very next call.
TEST_F(ClockTest, a_tick_setting_changed_elsewhere_or_by_a_root_switch_reaches_the_next_call)
{
    ASSERT_TRUE(set_host_setting("tick_frozen_ms", "1000"));
    EXPECT_EQ(GetTickCount(), 1000u);

    ASSERT_EQ(test_support::failure_in_child(
                  [] { return set_host_setting("tick_frozen_ms", "2000") ? "" : "not written"; }),
        "");
    EXPECT_EQ(GetTickCount(), 2000u);

    {
        test_support::TempDeviceRoot other;
        ASSERT_TRUE(set_host_setting("tick_frozen_ms", "3000"));
        EXPECT_EQ(GetTickCount(), 3000u);
    }
    EXPECT_EQ(GetTickCount(), 2000u);
    ASSERT_TRUE(set_host_setting("tick_frozen_ms", ""));
    EXPECT_NE(GetTickCount(), 2000u);
}

TEST_F(ClockTest, a_tick_offset_shifts_the_count_modulo_its_32_bits)
{
    DWORD plain = GetTickCount();
    ASSERT_TRUE(set_host_setting("tick_offset_ms", "1000000"));
    DWORD shifted = GetTickCount();
    // Unsigned subtraction gives the right distance even when the count wraps between the two
    // reads. The 5000 leaves room for the time the test itself takes.
    EXPECT_GE(shifted - plain, 1000000u);
    EXPECT_LT(shifted - plain, 1000000u + 5000u);
    // This is 2 to the power of 32, which is 0 in a 32-bit count, so only the time passed remains.
    ASSERT_TRUE(set_host_setting("tick_offset_ms", "4294967296"));
    EXPECT_LT(GetTickCount() - plain, 5000u);
}

TEST_F(ClockTest, a_frozen_local_time_reads_its_value_and_a_bad_one_is_ignored)
{
    ASSERT_TRUE(set_host_setting("time_frozen", "2024-02-29 13:45:07.250"));
    // Applied to the frozen time, this hour would give 14:45:07.250; the value read must still be
    // 13:45.
    ASSERT_TRUE(set_host_setting("time_offset_s", "3600"));
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(units_of(now), units_of(date(2024, 2, 29, 13, 45, 7, 250)));
    EXPECT_EQ(now.wDayOfWeek, 4);

    // 2023 has no 29 February, so the clock falls back to the running time. The check on the year
    // relies on a host clock set to 2024 or later.
    ASSERT_TRUE(set_host_setting("time_frozen", "2023-02-29 10:00:00"));
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2024);
}

TEST_F(ClockTest, a_time_offset_moves_the_local_time)
{
    SYSTEMTIME before;
    GetLocalTime(&before);
    ASSERT_TRUE(set_host_setting("time_offset_s", "-86400"));
    SYSTEMTIME after;
    GetLocalTime(&after);
    // Positive, as the second read lies a day back. Time passing between the reads makes it
    // smaller: one second gives 86399 seconds, within the 5 allowed either way.
    std::int64_t moved = units_of(before) - units_of(after);
    EXPECT_GT(moved, 86395LL * 10000000);
    EXPECT_LT(moved, 86405LL * 10000000);
}
