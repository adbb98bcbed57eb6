/*
 * Checks the weekday function, which numbers Monday 0 to Sunday 6, against known dates and against
 * a second, slower count. That count adds up whole years, months and days from 1 January 2006 and
 * shares no code with the function under test. It is compared day by day over the near years and
 * at samples around century years, where leap rules differ.
 */
#include "device/weekday.h"

#include "foundation/date_time.h"

#include <gtest/gtest.h>

using device::weekday;
using foundation::DateFields;
using foundation::DateTime;

namespace {

DateTime date(int year, int month, int day)
{
    return DateTime::from_fields(DateFields {year, month, day, 0, 0, 0.0});
}

bool gregorian_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The weekday counted the long way: year by year from 1 January 2006, a Sunday.
int counted_weekday(int year, int month, int day)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long long number = 0;
    for (int y = 2006; y < year; ++y)
        number += gregorian_leap(y) ? 366 : 365;
    for (int y = year; y < 2006; ++y)
        number -= gregorian_leap(y) ? 366 : 365;
    for (int m = 1; m < month; ++m)
        number += lengths[m - 1] + (m == 2 && gregorian_leap(year) ? 1 : 0);
    number += day;
    // For 1 January 2006 the number is 1, and (1 + 5) % 7 gives 6, Sunday. Earlier dates make the
    // number negative and so the remainder too; adding 7 brings it back into 0 to 6.
    return static_cast<int>(((number + 5) % 7 + 7) % 7);
}

} // namespace

TEST(Weekday, counts_monday_as_zero_and_sunday_as_six)
{
    struct Case {
        int year, month, day, expected;
    };
    const Case cases[] = {
        {2006, 1, 1, 6},
        {2006, 1, 2, 0},
        {2005, 12, 31, 5},
        {2008, 2, 29, 4},
        {2000, 2, 29, 1},
        {2100, 3, 1, 0},
        {1601, 1, 1, 0},
        {2026, 12, 19, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(weekday(date(c.year, c.month, c.day)), c.expected)
            << c.year << "-" << c.month << "-" << c.day;
}

TEST(Weekday, agrees_with_counting_year_by_year_on_every_day_from_2006_to_2100)
{
    // The count is in units of 100 nanoseconds, so this adds exactly one day.
    for (DateTime d = date(2006, 1, 1); d <= date(2100, 12, 31); d = DateTime(d.count() + 864'000'000'000)) {
        const auto f = d.fields();
        ASSERT_EQ(weekday(d), counted_weekday(f.year, f.month, f.day))
            << f.year << "-" << f.month << "-" << f.day;
    }
}

TEST(Weekday, agrees_with_counting_year_by_year_before_2006_and_after_2100)
{
    // Days 1, 15 and 28 exist in every month. Among the years, 1700, 1800 and 1900 are not leap
    // years, while 2000 and 2400 are.
    for (int year : {1601, 1700, 1800, 1899, 1900, 1999, 2000, 2005, 2200, 2300, 2400, 2401})
        for (int month = 1; month <= 12; ++month)
            for (int day : {1, 15, 28})
                ASSERT_EQ(weekday(date(year, month, day)), counted_weekday(year, month, day))
                    << year << "-" << month << "-" << day;
}

TEST(Weekday, keeps_the_time_of_day_out_of_the_count)
{
    EXPECT_EQ(weekday(DateTime::from_fields(DateFields {2006, 1, 1, 23, 59, 59.9})), 6);
}

// A count that holds no date has zero fields, which the day number counts as the day before
// 1 January of year 0, a Friday.
TEST(Weekday, a_count_without_a_date_counts_as_the_day_before_year_0)
{
    EXPECT_EQ(weekday(DateTime(-1)), 4);
}
