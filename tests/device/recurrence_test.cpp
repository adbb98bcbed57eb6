/*
 * Pins next_occurrence() to dates worked out by hand, one rule or edge at a time. Each test builds
 * an event, mostly with recurring(), sets the fields its type reads, and asks for the occurrence
 * at a given moment. Types 0, 1, 2, 3, 5 and 6 stand for daily, weekly, monthly by day, monthly by
 * weekday, yearly by day and yearly by weekday. An empty Occurrence means that there is none,
 * which covers ended patterns, unusable fields and dates out of range.
 */
#include "device/recurrence.h"

#include <gtest/gtest.h>

using device::CalendarEvent;
using device::next_occurrence;
using device::Occurrence;
using foundation::DateFields;
using foundation::DateTime;

namespace {

DateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return DateTime::from_fields(DateFields {year, month, day, hour, minute, 0.0});
}

// A recurring appointment without an end whose pattern starts with the appointment.
CalendarEvent recurring(int type, DateTime start)
{
    CalendarEvent e;
    e.recurring = true;
    e.no_end = true;
    e.recurrence_type = type;
    e.start = start;
    e.end = DateTime(start.count() + device::units_per_hour);
    e.pattern_start = start;
    // The same hour as between start and end, in minutes. A recurring event takes its length from
    // here, so a test that needs another length must change this and not the end.
    e.duration = 60;
    return e;
}

DateTime next_start(const CalendarEvent& e, DateTime now)
{
    // Without an occurrence this gives only the start of an empty one, so the tests that expect
    // none compare the whole Occurrence.
    return next_occurrence(e, now).start;
}

} // namespace

TEST(NextOccurrence, single_appointment_is_its_own_occurrence_until_it_has_ended)
{
    CalendarEvent e;
    e.start = at(2026, 5, 4, 9, 0);
    e.end = at(2026, 5, 4, 10, 0);
    // The end itself still counts: the appointment is returned at 10:00 and gone at 10:01.
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 4, 10, 0)), (Occurrence {e.start, e.end}));
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 4, 10, 1)), Occurrence {});
}

TEST(NextOccurrence, daily_interval_steps_from_the_pattern_start_and_keeps_the_time)
{
    // Monday 4 May 2026, 09:30; asked on Thursday 14 May at 10:00.
    auto e = recurring(0, at(2026, 5, 4, 9, 30));
    e.interval = 2;
    // The steps from 4 May reach 14 May at 09:30, half an hour too early for the time asked, so
    // the next one, on the 16th, is taken.
    EXPECT_EQ(next_start(e, at(2026, 5, 14, 10, 0)), at(2026, 5, 16, 9, 30));
}

TEST(NextOccurrence, daily_with_a_mask_takes_the_next_masked_day)
{
    auto e = recurring(0, at(2026, 5, 4, 9, 30));
    e.weekday_mask = 1 << 1; // Mondays
    // Has no effect beside a mask: steps of 5 days would lead to 19 May, while the next Monday is
    // the 18th.
    e.interval = 5;
    EXPECT_EQ(next_start(e, at(2026, 5, 14, 10, 0)), at(2026, 5, 18, 9, 30));
}

TEST(NextOccurrence, weekly_with_interval_two_jumps_a_week_after_saturday)
{
    // Tuesday 5 May 2026; Tuesdays and Thursdays every other week.
    auto e = recurring(1, at(2026, 5, 5, 8, 0));
    e.weekday_mask = (1 << 2) | (1 << 4);
    e.interval = 2;
    // Thursday's 08:00 has passed. The walk goes on to Saturday 9 May, jumps to Sunday 17 May and
    // finds Tuesday the 19th; the 12th falls in the week left out.
    EXPECT_EQ(next_start(e, at(2026, 5, 7, 9, 0)), at(2026, 5, 19, 8, 0));
    // Within the week of the pattern start no jump takes place, so Thursday of the same week is
    // found.
    EXPECT_EQ(next_start(e, at(2026, 5, 6, 9, 0)), at(2026, 5, 7, 8, 0));
}

TEST(NextOccurrence, monthly_on_day_31_adds_31_days_from_the_end_of_january)
{
    // The rules add January's 31 days to 31 January, which lands on 3 March in 2027.
    auto e = recurring(2, at(2027, 1, 31, 12, 0));
    e.day_of_month = 31;
    e.interval = 1;
    EXPECT_EQ(next_start(e, at(2027, 2, 1, 0, 0)), at(2027, 3, 3, 12, 0));
}

TEST(NextOccurrence, rule_months_give_february_29_days_in_every_year_divisible_by_four)
{
    EXPECT_EQ(device::rule_month_length(2028, 2), 29);
    EXPECT_EQ(device::rule_month_length(2100, 2), 29);
    EXPECT_EQ(device::rule_month_length(2027, 2), 28);
    // Yearly on 31 February is the last rule day of February: 29 February 2028.
    auto e = recurring(5, at(2026, 1, 10, 7, 0));
    // Cut down to the length of February year by year: 28 February in 2027, which has passed at
    // the time asked, and the 29th in 2028.
    e.day_of_month = 31;
    e.month_of_year = 2;
    EXPECT_EQ(next_start(e, at(2027, 3, 1, 0, 0)), at(2028, 2, 29, 7, 0));
    // 2100 has no 29 February, so the rules miss that year and take 28 February 2101.
    EXPECT_EQ(next_start(e, at(2099, 3, 1, 0, 0)), at(2101, 2, 28, 7, 0));
}

TEST(NextOccurrence, monthly_on_the_nth_weekday)
{
    // Second Tuesday of every month, and the last Friday of every other month.
    auto second_tuesday = recurring(3, at(2026, 1, 13, 18, 0));
    second_tuesday.weekday_mask = 1 << 2;
    second_tuesday.instance = 2;
    second_tuesday.interval = 1;
    // December's second Tuesday was the 8th. January 2027 begins on a Friday, so its Tuesdays are
    // the 5th and the 12th.
    EXPECT_EQ(next_start(second_tuesday, at(2026, 12, 19, 0, 0)), at(2027, 1, 12, 18, 0));

    auto last_friday = recurring(3, at(2026, 1, 30, 18, 0));
    last_friday.weekday_mask = 1 << 5;
    last_friday.instance = 5;
    last_friday.interval = 2;
    // The months are counted from January, the month of the pattern start, so February is left out
    // although 27 February is its last Friday.
    EXPECT_EQ(next_start(last_friday, at(2026, 2, 1, 0, 0)), at(2026, 3, 27, 18, 0));
}

TEST(NextOccurrence, yearly_on_the_nth_weekday)
{
    // Fourth Thursday of November, and the last Monday of May.
    auto thanksgiving = recurring(6, at(2006, 11, 23, 15, 0));
    thanksgiving.weekday_mask = 1 << 4;
    thanksgiving.instance = 4;
    thanksgiving.month_of_year = 11;
    // The occurrence of 2026 was on 26 November. In 2027 the Thursdays of November are the 4th,
    // 11th, 18th and 25th.
    EXPECT_EQ(next_start(thanksgiving, at(2026, 12, 19, 0, 0)), at(2027, 11, 25, 15, 0));

    auto last_monday = recurring(6, at(2006, 5, 29, 10, 0));
    last_monday.weekday_mask = 1 << 1;
    // 5 means the last one and not the fifth: May 2026 has only four Mondays, while in May 2027
    // the last is also the fifth, on the 31st.
    last_monday.instance = 5;
    last_monday.month_of_year = 5;
    EXPECT_EQ(next_start(last_monday, at(2026, 6, 1, 0, 0)), at(2027, 5, 31, 10, 0));
}

TEST(NextOccurrence, recurring_occurrence_lasts_its_duration_whatever_its_stored_end)
{
    auto e = recurring(0, at(2026, 5, 4, 9, 30));
    e.interval = 1;
    e.duration = 90;
    // Only 15 minutes after the start, so an occurrence measured by the stored end would stop at
    // 09:45 instead of 11:00.
    e.end = at(2026, 5, 4, 9, 45);
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 6, 9, 0)),
        (Occurrence {at(2026, 5, 6, 9, 30), at(2026, 5, 6, 11, 0)}));
}

TEST(NextOccurrence, candidate_takes_the_hour_and_minute_of_the_appointment)
{
    auto e = recurring(0, at(2026, 5, 4, 14, 45));
    // With the midnight of the pattern start as its time, 6 May would already have passed at 14:00
    // and the answer would be the 7th.
    e.pattern_start = at(2026, 5, 4, 0, 0);
    e.interval = 1;
    EXPECT_EQ(next_start(e, at(2026, 5, 6, 14, 0)), at(2026, 5, 6, 14, 45));
}

TEST(NextOccurrence, bounded_patterns)
{
    auto e = recurring(0, at(2026, 5, 4, 9, 30));
    e.interval = 1;
    e.no_end = false;
    // Ten daily occurrences from 4 May, the last on 13 May, which agrees with the two bounds
    // below.
    e.occurrences = 10;
    e.last_bound = at(2026, 5, 13, 9, 30);
    e.end_bound = at(2026, 5, 13, 23, 59);
    EXPECT_EQ(next_start(e, at(2026, 5, 10, 12, 0)), at(2026, 5, 11, 9, 30));
    // The last occurrence's bound has passed though the end bound lies ahead.
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 13, 9, 31)), Occurrence {});
    // No occurrence may start after the end bound.
    e.end_bound = at(2026, 5, 10, 23, 59);
    // The next candidate is 11 May at 09:30. It lies before last_bound, so the end bound alone
    // rules it out.
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 10, 12, 0)), Occurrence {});
    // A bounded pattern needs a count.
    e.end_bound = at(2026, 5, 13, 23, 59);
    e.occurrences = 0;
    // Asked at the same time as the first check, with the same bounds; only the count has changed.
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 10, 12, 0)), Occurrence {});
}

TEST(NextOccurrence, patterns_that_do_not_step_keep_the_pattern_start)
{
    // The answer lies almost three months before the time asked, so a caller cannot rely on every
    // start being at or after now.
    const DateTime start = at(2026, 5, 4, 9, 30);
    const DateTime now = at(2026, 8, 1, 0, 0);
    struct Case {
        const char* name;
        int type, interval, mask, day, instance;
    };
    // Each pattern lacks something its type needs in order to step, or has a type without a rule,
    // such as 4 and 7.
    const Case cases[] = {
        {"daily without mask or interval", 0, 0, 0, 0, 0},
        {"monthly on day 0", 2, 1, 0, 0, 0},
        {"monthly on a day with interval 0", 2, 0, 0, 12, 0},
        {"monthly on instance 0", 3, 1, 2, 0, 0},
        {"type 4", 4, 1, 2, 4, 1},
        {"type 7", 7, 1, 2, 4, 1},
    };
    for (const auto& c : cases) {
        auto e = recurring(c.type, start);
        e.interval = c.interval;
        e.weekday_mask = c.mask;
        e.day_of_month = c.day;
        e.instance = c.instance;
        EXPECT_EQ(next_start(e, now), start) << c.name;
    }
}

// Each of these stepped for ever before; they now have no occurrence.
TEST(NextOccurrence, patterns_whose_stepping_never_ends_have_no_occurrence)
{
    const DateTime start = at(2026, 5, 4, 9, 30);
    const DateTime now = at(2026, 8, 1, 0, 0);
    struct Case {
        const char* name;
        int type, interval, mask, day, instance, month;
    };
    // Close neighbours behave differently. Day 0 and instance 0 keep the pattern start in the
    // monthly types but give no occurrence in the yearly ones, and a negative day gives none in
    // either. A weekly interval of 0 goes from Saturday back to the Sunday of the same week, so
    // the walk never gets beyond it.
    const Case cases[] = {
        {"yearly on day 0", 5, 1, 0, 0, 0, 5},
        {"yearly on a negative day", 5, 1, 0, -3, 0, 5},
        {"monthly on instance 6", 3, 1, 2, 0, 6, 0},
        {"monthly on instance -1", 3, 1, 2, 0, -1, 0},
        {"yearly on instance 0", 6, 1, 2, 0, 0, 5},
        {"yearly on instance 7", 6, 1, 2, 0, 7, 5},
        {"daily with a negative interval", 0, -2, 0, 0, 0, 0},
        {"monthly on a negative day", 2, 1, 0, -1, 0, 0},
        // Left to the cap on day steps.
        {"weekly without mask", 1, 1, 0, 0, 0, 0},
        {"weekly with interval 0", 1, 0, 2, 0, 0, 0},
        {"weekly with a negative interval", 1, -3, 2, 0, 0, 0},
        {"monthly on instance 2 without mask", 3, 1, 0, 0, 2, 0},
        {"monthly last without mask", 3, 1, 0, 0, 5, 0},
        {"yearly on a day of month 13", 5, 1, 0, 4, 0, 13},
        {"yearly on instance 2 of month 0", 6, 1, 2, 0, 2, 0},
        {"yearly last without mask", 6, 1, 0, 0, 5, 5},
    };
    for (const auto& c : cases) {
        auto e = recurring(c.type, start);
        e.interval = c.interval;
        e.weekday_mask = c.mask;
        e.day_of_month = c.day;
        e.instance = c.instance;
        e.month_of_year = c.month;
        // Compares the whole Occurrence, since the pattern start returned in the test above would
        // be a wrong answer here.
        EXPECT_EQ(next_occurrence(e, now), Occurrence {}) << c.name;
    }
}

// The month counter was taken modulo an interval of 0.
TEST(NextOccurrence, monthly_nth_weekday_with_interval_0_ends_at_the_first_month_start)
{
    auto e = recurring(3, at(2026, 5, 4, 9, 30));
    e.weekday_mask = 1 << 1;
    e.instance = 2;
    e.interval = 0;
    // Monday 11 May is the second Monday, reached before any month start.
    EXPECT_EQ(next_start(e, at(2026, 5, 5, 0, 0)), at(2026, 5, 11, 9, 30));
    // The second Monday has passed, so the search has to cross 1 June, where the month counter
    // would be needed. Remainder by 0 is undefined in C++, and the pattern ends there.
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 12, 0, 0)), Occurrence {});
}

TEST(NextOccurrence, steps_that_would_leave_the_range_of_dates_give_no_occurrence)
{
    auto e = recurring(0, at(2026, 5, 4, 9, 30));
    // A single step of this many days leads more than five million years ahead, and asking one day
    // after the start makes that step necessary.
    e.interval = 2'000'000'000;
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 5, 0, 0)), Occurrence {});
    e.interval = 1;
    e.duration = 2'000'000'000;
    // The time asked is close to the largest 64-bit count, so stepping up to it or adding the
    // duration of two thousand million minutes has to be checked before signed overflow can
    // happen.
    EXPECT_EQ(next_occurrence(e, DateTime(INT64_MAX - 1000)), Occurrence {});
}
