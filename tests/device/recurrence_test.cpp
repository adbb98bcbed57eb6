/*
 * Pins down which occurrence next_occurrence picks for an appointment and a moment, by comparing
 * against dates worked out by hand. A test takes an event from recurring, overrides the pattern
 * fields it is about and asks for the result at a chosen time. Three outcomes are told apart: a
 * coming occurrence, the unchanged pattern start when a pattern does not step, and an empty
 * Occurrence when there is none. Tests that expect nothing, or that look at the end too, compare
 * the whole Occurrence; the others go through next_start. The later tables hold odd patterns,
 * where the exact outcome matters as much as the fact that the search ends.
 */
#include "device/recurrence.h"

#include <gtest/gtest.h>

using device::CalendarEvent;
using device::next_occurrence;
using device::Occurrence;
using foundation::DateFields;
using foundation::DateTime;
using platform::RecurrenceType;

namespace {

// Seconds are fixed at 0.0, and leaving out hour and minute gives midnight, so a date alone used
// as the current time lies before that day's appointments.
DateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return DateTime::from_fields(DateFields {year, month, day, hour, minute, 0.0});
}

// A recurring appointment without an end whose pattern starts with the appointment.
CalendarEvent recurring(RecurrenceType type, DateTime start)
{
    CalendarEvent e;
    e.recurring = true;
    e.no_end = true;
    e.recurrence_type = type;
    e.start = start;
    // End and duration agree here: one hour of count units and 60 minutes. A test that changes one
    // of them makes the two differ, which shows which one the result follows.
    e.end = DateTime(start.count() + device::units_per_hour);
    e.pattern_start = start;
    e.duration = 60;
    return e;
}

// Drops the end of the occurrence. An empty result comes back as the default DateTime, so tests
// that expect no occurrence compare against Occurrence {} instead.
DateTime next_start(const CalendarEvent& e, DateTime now)
{
    return next_occurrence(e, now).start;
}

} // namespace

TEST(NextOccurrence, single_appointment_is_its_own_occurrence_until_it_has_ended)
{
    CalendarEvent e;
    e.start = at(2026, 5, 4, 9, 0);
    e.end = at(2026, 5, 4, 10, 0);
    // The end itself still counts as not ended: asked at 10:00 sharp the appointment is returned,
    // asked at 10:01 it is gone.
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 4, 10, 0)), (Occurrence {e.start, e.end}));
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 4, 10, 1)), Occurrence {});
}

TEST(NextOccurrence, daily_interval_steps_from_the_pattern_start_and_keeps_the_time)
{
    // Monday 4 May 2026, 09:30; asked on Thursday 14 May at 10:00.
    auto e = recurring(RecurrenceType::daily, at(2026, 5, 4, 9, 30));
    // Steps of two days from 4 May reach 14 May at 09:30, which has started by 10:00, so the
    // answer is 16 May. The occurrence of 14 May would run until 10:30; a recurring one is
    // therefore passed over once it has started, while a single one stays until its end.
    e.interval = 2;
    EXPECT_EQ(next_start(e, at(2026, 5, 14, 10, 0)), at(2026, 5, 16, 9, 30));
}

TEST(NextOccurrence, daily_with_a_mask_takes_the_next_masked_day)
{
    auto e = recurring(RecurrenceType::daily, at(2026, 5, 4, 9, 30));
    e.weekday_mask = 1 << 1; // Mondays
    // The interval must have no effect once a mask is set. Steps of five days from 4 May would
    // give 9, 14 and 19 May, whereas the next Monday after 14 May is the 18th.
    e.interval = 5;
    EXPECT_EQ(next_start(e, at(2026, 5, 14, 10, 0)), at(2026, 5, 18, 9, 30));
}

TEST(NextOccurrence, weekly_with_interval_two_jumps_a_week_after_saturday)
{
    // Tuesday 5 May 2026; Tuesdays and Thursdays every other week.
    auto e = recurring(RecurrenceType::weekly, at(2026, 5, 5, 8, 0));
    // Bit 0 of the mask is Sunday, so bits 2 and 4 are Tuesday and Thursday.
    e.weekday_mask = (1 << 2) | (1 << 4);
    e.interval = 2;
    // Thursday 7 May at 08:00 has passed by 09:00, and no masked day is left before Saturday.
    // Interval two then leaves out the week of 12 May and lands on Tuesday 19 May. Asked a day
    // earlier, the search stays within the first week and finds the Thursday.
    EXPECT_EQ(next_start(e, at(2026, 5, 7, 9, 0)), at(2026, 5, 19, 8, 0));
    EXPECT_EQ(next_start(e, at(2026, 5, 6, 9, 0)), at(2026, 5, 7, 8, 0));
}

TEST(NextOccurrence, monthly_on_day_31_adds_31_days_from_the_end_of_january)
{
    // The rules add January's 31 days to 31 January, which lands on 3 March in 2027.
    auto e = recurring(RecurrenceType::monthly_on_day, at(2027, 1, 31, 12, 0));
    e.day_of_month = 31;
    e.interval = 1;
    EXPECT_EQ(next_start(e, at(2027, 2, 1, 0, 0)), at(2027, 3, 3, 12, 0));
}

TEST(NextOccurrence, rule_months_give_february_29_days_in_every_year_divisible_by_four)
{
    EXPECT_EQ(device::rule_month_length(2028, 2), 29);
    // The year 2100 is where the rule and the Gregorian calendar part: it is divisible by four,
    // yet its real February has 28 days.
    EXPECT_EQ(device::rule_month_length(2100, 2), 29);
    EXPECT_EQ(device::rule_month_length(2027, 2), 28);
    // Yearly on 31 February is the last rule day of February: 29 February 2028.
    auto e = recurring(RecurrenceType::yearly_on_day, at(2026, 1, 10, 7, 0));
    e.day_of_month = 31;
    e.month_of_year = 2;
    // In 2027 day 31 is cut to 28 February, which has passed by 1 March, so the search moves on to
    // 2028 and its 29 days.
    EXPECT_EQ(next_start(e, at(2027, 3, 1, 0, 0)), at(2028, 2, 29, 7, 0));
    // 2100 has no 29 February, so the rules miss that year and take 28 February 2101.
    EXPECT_EQ(next_start(e, at(2099, 3, 1, 0, 0)), at(2101, 2, 28, 7, 0));
}

TEST(NextOccurrence, monthly_and_yearly_on_the_nth_weekday)
{
    struct Case {
        const char* name;
        RecurrenceType type;
        DateTime start;
        int mask, instance, interval, month;
        DateTime now, expected;
    };
    // Instance 5 means the last such weekday, not a fifth one: March 2026 has four Fridays and the
    // expected date is the fourth, the 27th. The long intervals are checked by whole months: 6000
    // months are 500 years, from January 2026 to January 2526, and 5000 months are 416 years and 8
    // months, from January 2026 to September 2442.
    const Case cases[] = {
        {"second Tuesday of every month", RecurrenceType::monthly_on_nth_weekday, at(2026, 1, 13, 18, 0),
            1 << 2, 2, 1, 0, at(2026, 12, 19), at(2027, 1, 12, 18, 0)},
        {"last Friday of every other month", RecurrenceType::monthly_on_nth_weekday, at(2026, 1, 30, 18, 0),
            1 << 5, 5, 2, 0, at(2026, 2, 1), at(2026, 3, 27, 18, 0)},
        {"fourth Thursday of November", RecurrenceType::yearly_on_nth_weekday, at(2006, 11, 23, 15, 0),
            1 << 4, 4, 1, 11, at(2026, 12, 19), at(2027, 11, 25, 15, 0)},
        {"last Monday of May", RecurrenceType::yearly_on_nth_weekday, at(2006, 5, 29, 10, 0), 1 << 1, 5, 1, 5,
            at(2026, 6, 1), at(2027, 5, 31, 10, 0)},
        // Mended fault: a cap of 400 years of day steps cut these off.
        {"first Monday every 6000 months", RecurrenceType::monthly_on_nth_weekday, at(2026, 1, 5, 9, 0),
            1 << 1, 1, 6000, 0, at(2026, 2, 1), at(2526, 1, 7, 9, 0)},
        {"last Sunday every 5000 months", RecurrenceType::monthly_on_nth_weekday, at(2026, 1, 25, 9, 0),
            1 << 0, 5, 5000, 0, at(2026, 2, 1), at(2442, 9, 28, 9, 0)},
    };
    for (const auto& c : cases) {
        auto e = recurring(c.type, c.start);
        e.weekday_mask = c.mask;
        e.instance = c.instance;
        e.interval = c.interval;
        e.month_of_year = c.month;
        EXPECT_EQ(next_start(e, c.now), c.expected) << c.name;
    }
}

TEST(NextOccurrence, recurring_occurrence_lasts_its_duration_whatever_its_stored_end)
{
    auto e = recurring(RecurrenceType::daily, at(2026, 5, 4, 9, 30));
    e.interval = 1;
    e.duration = 90;
    // The stored end lies only 15 minutes after the start. The expected end of 11:00 is 09:30 plus
    // the 90 minutes of the duration, so a result that used the stored end would show.
    e.end = at(2026, 5, 4, 9, 45);
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 6, 9, 0)),
        (Occurrence {at(2026, 5, 6, 9, 30), at(2026, 5, 6, 11, 0)}));
}

TEST(NextOccurrence, candidate_takes_the_hour_and_minute_of_the_appointment)
{
    auto e = recurring(RecurrenceType::daily, at(2026, 5, 4, 14, 45));
    // The pattern starts at midnight while the appointment is at 14:45. If the time were taken
    // from the pattern start, 6 May would already have passed at 14:00 and the answer would be 7
    // May at 00:00.
    e.pattern_start = at(2026, 5, 4, 0, 0);
    e.interval = 1;
    EXPECT_EQ(next_start(e, at(2026, 5, 6, 14, 0)), at(2026, 5, 6, 14, 45));
}

TEST(NextOccurrence, bounded_patterns)
{
    auto e = recurring(RecurrenceType::daily, at(2026, 5, 4, 9, 30));
    e.interval = 1;
    // From here on the count and both bounds matter. Ten daily occurrences from 4 May end on 13
    // May, which is why the last bound is that day at 09:30 and the end bound is late on the same
    // day.
    e.no_end = false;
    e.occurrences = 10;
    e.last_bound = at(2026, 5, 13, 9, 30);
    e.end_bound = at(2026, 5, 13, 23, 59);
    EXPECT_EQ(next_start(e, at(2026, 5, 10, 12, 0)), at(2026, 5, 11, 9, 30));
    // The last occurrence's bound has passed though the end bound lies ahead.
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 13, 9, 31)), Occurrence {});
    // No occurrence may start after the end bound.
    e.end_bound = at(2026, 5, 10, 23, 59);
    // The next start would be 11 May at 09:30, past the end bound of 10 May, even though the last
    // bound of 13 May would still allow it.
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 10, 12, 0)), Occurrence {});
    // A bounded pattern needs a count.
    e.end_bound = at(2026, 5, 13, 23, 59);
    // The same event and moment gave no result above because of the end bound; with that bound
    // restored, the count of 0 alone has to rule the occurrence out.
    e.occurrences = 0;
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 10, 12, 0)), Occurrence {});
}

TEST(NextOccurrence, patterns_that_do_not_step_keep_the_pattern_start)
{
    const DateTime start = at(2026, 5, 4, 9, 30);
    // The current time lies almost three months after the start. An expected result equal to the
    // start is thus in the past, which a pattern that steps past the current time could not give.
    const DateTime now = at(2026, 8, 1, 0, 0);
    struct Case {
        const char* name;
        RecurrenceType type;
        int interval, mask, day, instance;
    };
    // The values that stop the stepping differ by type: day 0 and instance 0 keep the start in the
    // monthly patterns, whereas the yearly patterns with the same values have no occurrence at
    // all, as the next test shows.
    const Case cases[] = {
        {"daily without mask or interval", RecurrenceType::daily, 0, 0, 0, 0},
        {"monthly on day 0", RecurrenceType::monthly_on_day, 1, 0, 0, 0},
        {"monthly on a day with interval 0", RecurrenceType::monthly_on_day, 0, 0, 12, 0},
        {"monthly on instance 0", RecurrenceType::monthly_on_nth_weekday, 1, 2, 0, 0},
        {"type 4", static_cast<RecurrenceType>(4), 1, 2, 4, 1},
        {"type 7", static_cast<RecurrenceType>(7), 1, 2, 4, 1},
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
    using enum RecurrenceType;
    struct Case {
        const char* name;
        RecurrenceType type;
        int interval, mask, day, instance, month;
    };
    // These rows give the search a target it cannot reach or a step that does not lead forward.
    // Mask 0x80, for example, is not zero, so the daily pattern looks for a masked day, but the
    // weekdays take up bits 0 to 6 and no day ever matches. All rows are asked after the start,
    // since some of the same patterns do have an answer at an earlier time.
    const Case cases[] = {
        {"yearly on day 0", yearly_on_day, 1, 0, 0, 0, 5},
        {"yearly on a negative day", yearly_on_day, 1, 0, -3, 0, 5},
        {"monthly on instance 6", monthly_on_nth_weekday, 1, 2, 0, 6, 0},
        {"monthly on instance -1", monthly_on_nth_weekday, 1, 2, 0, -1, 0},
        {"yearly on instance 0", yearly_on_nth_weekday, 1, 2, 0, 0, 5},
        {"yearly on instance 7", yearly_on_nth_weekday, 1, 2, 0, 7, 5},
        {"daily with a negative interval", daily, -2, 0, 0, 0, 0},
        {"daily with weekday bits past the week", daily, 1, 0x80, 0, 0, 0},
        {"monthly on a negative day every month", monthly_on_day, 1, 0, -1, 0, 0},
        {"monthly on a negative day with a negative interval", monthly_on_day, -2, 0, -1, 0, 0},
        {"weekly without mask", weekly, 1, 0, 0, 0, 0},
        {"weekly with interval 0", weekly, 0, 2, 0, 0, 0},
        {"weekly with a negative interval", weekly, -3, 2, 0, 0, 0},
        {"monthly on instance 2 without mask", monthly_on_nth_weekday, 1, 0, 0, 2, 0},
        {"monthly last without mask", monthly_on_nth_weekday, 1, 0, 0, 5, 0},
        {"yearly on a day of month 13", yearly_on_day, 1, 0, 4, 0, 13},
        {"yearly on instance 2 of month 0", yearly_on_nth_weekday, 1, 2, 0, 2, 0},
        {"yearly last without mask", yearly_on_nth_weekday, 1, 0, 0, 5, 5},
    };
    for (const auto& c : cases) {
        auto e = recurring(c.type, start);
        e.interval = c.interval;
        e.weekday_mask = c.mask;
        e.day_of_month = c.day;
        e.instance = c.instance;
        e.month_of_year = c.month;
        // Comparing the whole Occurrence also requires the end to be empty, not just the start.
        EXPECT_EQ(next_occurrence(e, now), Occurrence {}) << c.name;
    }
}

// Mended fault: the guard against stepping for ever gave these no occurrence, though by the
// rules they end.
TEST(NextOccurrence, patterns_that_end_only_for_some_starts_and_times_end_there)
{
    using enum RecurrenceType;
    struct Case {
        const char* name;
        RecurrenceType type;
        int interval, mask, day;
        DateTime start, now, expected;
    };
    // What decides here is the start and the current time, not the pattern alone. Daily with
    // interval -2 has no occurrence once its start has passed, but asked on 1 June with a start on
    // 1 July it needs no step and returns that start. Likewise, a weekly pattern with interval -1
    // finds Friday 8 May from Monday 4 May before the turn of the week, where the interval would
    // come in. In the row for Mondays the result, 4 May, even lies before the pattern start of 6
    // May.
    const Case cases[] = {
        {"monthly on a negative day every other month", monthly_on_day, 2, 0, -1, at(2026, 1, 10, 9, 0),
            at(2026, 6, 1), at(2026, 6, 30, 9, 0)},
        {"monthly on a negative day from a start ahead", monthly_on_day, 1, 0, -1, at(2026, 1, 10, 9, 0),
            at(2026, 1, 5), at(2026, 1, 10, 9, 0)},
        {"monthly on a negative day reaching the month's end ahead", monthly_on_day, 1, 0, -1,
            at(2026, 6, 10, 9, 0), at(2026, 6, 15), at(2026, 6, 30, 9, 0)},
        {"daily with a negative interval from a start ahead", daily, -2, 0, 0, at(2026, 7, 1, 9, 0),
            at(2026, 6, 1), at(2026, 7, 1, 9, 0)},
        // Monday 4 May 2026; Fridays.
        {"weekly with interval 0 on a day later in its week", weekly, 0, 1 << 5, 0, at(2026, 5, 4, 9, 30),
            at(2026, 5, 5), at(2026, 5, 8, 9, 30)},
        // Wednesday 6 May 2026; Mondays: Saturday turns back to the Sunday of the same week.
        {"weekly with interval 0 on a day earlier in its week", weekly, 0, 1 << 1, 0, at(2026, 5, 6, 9, 30),
            at(2026, 5, 4), at(2026, 5, 4, 9, 30)},
        {"weekly with a negative interval on a day later in its week", weekly, -1, 1 << 5, 0,
            at(2026, 5, 4, 9, 30), at(2026, 5, 1), at(2026, 5, 8, 9, 30)},
    };
    for (const auto& c : cases) {
        auto e = recurring(c.type, c.start);
        e.interval = c.interval;
        e.weekday_mask = c.mask;
        e.day_of_month = c.day;
        EXPECT_EQ(next_start(e, c.now), c.expected) << c.name;
    }
}

// The month counter was taken modulo an interval of 0.
TEST(NextOccurrence, monthly_nth_weekday_with_interval_0_ends_at_the_first_month_start)
{
    auto e = recurring(RecurrenceType::monthly_on_nth_weekday, at(2026, 5, 4, 9, 30));
    e.weekday_mask = 1 << 1;
    e.instance = 2;
    e.interval = 0;
    // Monday 11 May is the second Monday, reached before any month start.
    EXPECT_EQ(next_start(e, at(2026, 5, 5, 0, 0)), at(2026, 5, 11, 9, 30));
    // The second Monday has passed, so the search has to cross into June, and with interval 0 it
    // ends there without a result.
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 12, 0, 0)), Occurrence {});
}

TEST(NextOccurrence, steps_that_would_leave_the_range_of_dates_give_no_occurrence)
{
    auto e = recurring(RecurrenceType::daily, at(2026, 5, 4, 9, 30));
    // A day is 864'000'000'000 count units, so two thousand million days are about 1.7e21 units,
    // far beyond the 9.2e18 that a 64-bit count holds. The very first step has to be refused
    // before it overflows.
    e.interval = 2'000'000'000;
    EXPECT_EQ(next_occurrence(e, at(2026, 5, 5, 0, 0)), Occurrence {});
    e.interval = 1;
    e.duration = 2'000'000'000;
    // Only 1000 units are left up to the largest count, much less than one day, so stepping
    // towards this moment must stop at the end of the range rather than wrap around.
    EXPECT_EQ(next_occurrence(e, DateTime(INT64_MAX - 1000)), Occurrence {});
}
