// The next occurrence against a plain day-by-day stepping of the recurrence rules, for every
// recurrence type, over patterns starting anywhere from 2006 and asked at dates up to the end
// of 2100, where the rules' February (29 days in every fourth year) parts from the calendar's.
// Patterns that end only for some times asked are among them: where the plain stepping goes on
// for ever, there is no occurrence.

#include "device/recurrence.h"
#include "device/weekday.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>

using device::CalendarEvent;
using device::units_per_day;
using foundation::DateFields;
using foundation::DateTime;

namespace {

DateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return DateTime::from_fields(DateFields {year, month, day, hour, minute, 0.0});
}

// Numbers the weekdays from Sunday as 0 to Saturday as 6, which is the order of the bits in
// weekday_mask.
int index_of(DateTime d)
{
    return (device::weekday(d) + 1) % 7;
}

// Leaves out the calendar's exception for centuries: February 2100 has 29 days here but 28 in
// DateTime, so a step over that month ends a day further on than the calendar would put it.
int rule_length(int year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
}

// Cuts a day down to the length of the month: 31 becomes 30 in June, and 40 becomes 31 in July. A
// negative day becomes 0, which no date has.
int limited(int day, int year, int month)
{
    return day < 0 ? 0 : std::min(day, rule_length(year, month));
}

// The rules stepped a day (or a month) at a time from the pattern start. Its state carries over
// from one call to the next: asked at a later time it goes on from where it stopped, which
// gives what a fresh stepping from the pattern start would, since nothing but the stopping
// test depends on the time asked. A stepping that takes more steps than any of these patterns
// needs to reach a later time is taken to go on for ever, as it then does for every later time.
class ReferenceStepping {
public:
    explicit ReferenceStepping(const CalendarEvent& event)
        : e(event)
    {
        const auto s = e.start.fields();
        const auto p = e.pattern_start.fields();
        // Keeps the date of the pattern start but takes hour and minute from the appointment. With
        // a pattern start at 08:50 and an appointment at 14:10, 6 hours are added and 40 minutes
        // taken off, which gives 14:10.
        u = DateTime(e.pattern_start.count() + (s.hour - p.hour) * device::units_per_hour
            + (s.minute - p.minute) * device::units_per_minute);
        // Comes after u is set, because prepare() counts weekdays up to u and may move it.
        prepare();
    }

    std::optional<DateTime> next(DateTime now)
    {
        if (endless)
            return std::nullopt;
        steps = 0;
        try {
            return step(now);
        } catch (const Endless&) {
            endless = true;
            return std::nullopt;
        }
    }

private:
    DateTime step(DateTime now)
    {
        switch (static_cast<int>(e.recurrence_type)) {
        case 0:
            if (e.weekday_mask != 0)
                while (u < now || !masked(u))
                    add(1);
            else
                while (u < now)
                    add(e.interval);
            return u;
        case 1:
            while (u < now || !masked(u)) {
                if (index_of(u) == 6)
                    add(e.interval * 7 - 7);
                add(1);
            }
            return u;
        case 2:
            while (u < now) {
                auto f = u.fields();
                const int target = limited(e.day_of_month, f.year, f.month);
                if (f.day < target) {
                    add(target - f.day);
                } else {
                    add(rule_length(f.year, f.month) - f.day);
                    for (int i = 0; i < e.interval - 1; ++i) {
                        f = u.fields();
                        add(rule_length(f.year, f.month == 12 ? 1 : f.month + 1));
                    }
                    f = u.fields();
                    add(limited(e.day_of_month, f.year, f.month));
                }
            }
            return u;
        case 3:
            return e.instance == 5 ? monthly_last(now) : monthly_nth(now);
        case 5:
            while (u < now || u.fields().month != e.month_of_year || u.fields().day != target) {
                add(1);
                if (u.fields().day == 1)
                    target = limited(e.day_of_month, u.fields().year, u.fields().month);
            }
            return u;
        default:
            return e.instance == 5 ? yearly_last(now) : yearly_nth(now);
        }
    }

    bool masked(DateTime d) const { return ((e.weekday_mask >> index_of(d)) & 1) != 0; }

    struct Endless { };

    // Far more steps than any ending pattern of the tables takes from one time asked to the next.
    void add(long long days)
    {
        if (++steps > 100'000)
            throw Endless {};
        u = DateTime(u.count() + days * units_per_day);
    }

    void prepare()
    {
        const auto f = u.fields();
        const int type = static_cast<int>(e.recurrence_type);
        if (type == 3 && e.instance != 5) {
            DateTime copy(u.count() - f.day * units_per_day);
            while (copy <= u) {
                copy = DateTime(copy.count() + units_per_day);
                w = index_of(copy);
                if (masked(copy))
                    ++n;
            }
        } else if (type == 5) {
            target = limited(e.day_of_month, f.year, f.month);
        } else if (type == 6 && e.instance != 5) {
            w = index_of(u);
            if (f.month == e.month_of_year) {
                DateTime copy = at(f.year, f.month, 1);
                while (copy <= u) {
                    copy = DateTime(copy.count() + units_per_day);
                    w = index_of(copy);
                    if (masked(copy))
                        ++n;
                }
            }
            if (f.month < e.month_of_year)
                u = at(f.year, e.month_of_year, 1);
            else if (f.month > e.month_of_year)
                u = at(f.year + 1, e.month_of_year, 1);
        }
    }

    // The last matching weekday is known only once the month is over. The walk keeps the latest
    // masked day in last and decides on the 1st of the next month, where k tells whether the
    // finished month is one the interval selects.
    DateTime monthly_last(DateTime now)
    {
        for (;;) {
            if (!stopped)
                add(1);
            stopped = false;
            if (u.fields().day == 1) {
                if (last >= now && k == 0) {
                    // Returning leaves the 1st unfinished: k has not advanced and the day has not
                    // been tested against the mask. The flag makes the next call take up the same
                    // day again instead of stepping past it.
                    stopped = true;
                    return last;
                }
                k = (k + 1) % e.interval;
            }
            if (masked(u))
                last = u;
        }
    }

    DateTime monthly_nth(DateTime now)
    {
        // Once the nth masked day is reached, n keeps its value until the next one, so the weekday
        // has to match as well. A mask of several days is counted as a whole: instance 2 of 0x41
        // is the second weekend day of the month, not the second Saturday.
        while (u < now || !((e.weekday_mask >> w) & 1) || n != e.instance || k != 0) {
            add(1);
            if (u.fields().day == 1) {
                k = (k + 1) % e.interval;
                n = 0;
            }
            w = index_of(u);
            if (masked(u))
                ++n;
        }
        return u;
    }

    DateTime yearly_last(DateTime now)
    {
        for (;;) {
            if (!stopped)
                add(1);
            stopped = false;
            const auto f = u.fields();
            // Decides on the 1st of the month after month_of_year, when last holds the final
            // masked day of that month. For December this is 1 January, hence the wrap from 1 to
            // 12.
            if (f.day == 1 && last >= now && (f.month == 1 ? 12 : f.month - 1) == e.month_of_year) {
                stopped = true;
                return last;
            }
            if (masked(u))
                last = u;
        }
    }

    DateTime yearly_nth(DateTime now)
    {
        // Like monthly_nth(), but the month itself is compared where that one counts months with
        // k, and the interval plays no part.
        while (u < now || !((e.weekday_mask >> w) & 1) || n != e.instance
            || u.fields().month != e.month_of_year) {
            add(1);
            if (u.fields().day == 1)
                n = 0;
            w = index_of(u);
            if (masked(u))
                ++n;
        }
        return u;
    }

    CalendarEvent e;
    DateTime u;
    DateTime last;
    int k = 0;
    int n = 0;
    int w = 0;
    int target = 0;
    bool stopped = false;
    long long steps = 0;
    bool endless = false;
};

// The tables below fill these by position, so the order of the fields matters.
struct Pattern {
    int type, interval, mask, day, instance, month;
};

// Asks both at times from a month before the pattern start to the end of 2100, a random 1 to
// 45 days and some minutes apart, and compares the occurrence starts.
void expect_same_as_stepping(const Pattern& p, std::mt19937& random)
{
    std::uniform_int_distribution<int> year(2006, 2099);
    std::uniform_int_distribution<int> month(1, 12);
    std::uniform_int_distribution<int> day(1, 28);
    std::uniform_int_distribution<int> hour(0, 23);
    std::uniform_int_distribution<int> minute(0, 59);
    std::uniform_int_distribution<long long> gap(units_per_day, 45 * units_per_day);

    CalendarEvent e;
    e.recurring = true;
    e.no_end = true;
    e.recurrence_type = static_cast<platform::RecurrenceType>(p.type);
    e.interval = p.interval;
    e.weekday_mask = p.mask;
    e.day_of_month = p.day;
    e.instance = p.instance;
    e.month_of_year = p.month;
    e.duration = 30;
    const int y = year(random);
    const int m = month(random);
    const int d = day(random);
    e.pattern_start = at(y, m, d, hour(random), minute(random));
    e.start = at(y, m, d, hour(random), minute(random));

    ReferenceStepping reference(e);
    const DateTime end = at(2101, 1, 1);
    for (DateTime now(e.pattern_start.count() - 30 * units_per_day); now < end;
         now = DateTime(now.count() + gap(random))) {
        const auto expected = reference.next(now);
        const auto got = device::next_occurrence(e, now);
        const auto f = now.fields();
        ASSERT_EQ(got.start, expected.value_or(DateTime()))
            << "type " << p.type << " interval " << p.interval << " mask " << p.mask << " day " << p.day
            << " instance " << p.instance << " month " << p.month << " from " << y << "-" << m << "-" << d
            << " asked " << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute;
        if (expected)
            ASSERT_EQ(got.end.count() - got.start.count(), 30 * device::units_per_minute);
        else
            ASSERT_EQ(got, device::Occurrence {});
    }
}

void expect_table(const std::vector<Pattern>& patterns, unsigned seed)
{
    // One generator serves the whole table, so adding or moving a pattern changes the dates drawn
    // for those after it. The fixed seed repeats a run, though standard libraries may draw
    // different values from it.
    std::mt19937 random(seed);
    for (const auto& p : patterns)
        for (int start = 0; start < 3; ++start)
            expect_same_as_stepping(p, random);
}

} // namespace

TEST(RecurrenceTable, daily_matches_the_stepping)
{
    expect_table({{0, 0, 0x3E, 0, 0, 0}, {0, 3, 0x41, 0, 0, 0}, {0, 1, 0x7F, 0, 0, 0}, {0, 0, 0x01, 0, 0, 0},
                     {0, 1, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}, {0, 7, 0, 0, 0, 0}, {0, 30, 0, 0, 0, 0},
                     // Ending only while the start lies ahead, and never.
                     {0, -1, 0, 0, 0, 0}, {0, -2, 0, 0, 0, 0}, {0, 1, 0x80, 0, 0, 0}},
        100);
}

TEST(RecurrenceTable, weekly_matches_the_stepping)
{
    std::vector<Pattern> patterns;
    // Intervals below 1 end only on a day of the start's week.
    for (int mask : {0x14, 0x41, 0x02, 0x7F})
        for (int interval : {1, 2, 3, 5, 0, -1, -3})
            patterns.push_back({1, interval, mask, 0, 0, 0});
    expect_table(patterns, 101);
}

TEST(RecurrenceTable, monthly_on_a_day_matches_the_stepping)
{
    std::vector<Pattern> patterns;
    for (int day : {1, 15, 29, 30, 31, 40})
        for (int interval : {1, 2, 5})
            patterns.push_back({2, interval, 0, day, 0, 0});
    // A negative day stays on the last day of a month once it is there with an interval below 2.
    for (int interval : {1, 2, 5, -1})
        for (int day : {-1, -5})
            patterns.push_back({2, interval, 0, day, 0, 0});
    expect_table(patterns, 102);
}

TEST(RecurrenceTable, monthly_on_the_nth_weekday_matches_the_stepping)
{
    // Instance 5 takes the code for the last weekday, the others that for the nth. An interval of
    // -2 acts like 2, since a C++ remainder takes its sign from the dividend and the month counter
    // goes 0, 1, 0.
    std::vector<Pattern> patterns;
    for (int instance : {1, 2, 4, 5})
        for (int mask : {0x02, 0x41, 0x3E})
            for (int interval : {1, 2, 3, -2})
                patterns.push_back({3, interval, mask, 0, instance, 0});
    expect_table(patterns, 103);
}

TEST(RecurrenceTable, yearly_on_a_day_matches_the_stepping)
{
    // Days 29 and 31 in February reach the year 2100, where the rules and the calendar disagree;
    // day 31 in June is cut down to 30.
    std::vector<Pattern> patterns;
    for (int day : {1, 15, 29, 31})
        for (int month : {1, 2, 6, 12})
            patterns.push_back({5, 1, 0, day, 0, month});
    expect_table(patterns, 105);
}

TEST(RecurrenceTable, yearly_on_the_nth_weekday_matches_the_stepping)
{
    // 0x60 is Friday and Saturday counted together. Month 12 makes the search for the last weekday
    // decide in January of the following year.
    std::vector<Pattern> patterns;
    for (int instance : {1, 3, 4, 5})
        for (int mask : {0x02, 0x60})
            for (int month : {1, 2, 12})
                patterns.push_back({6, 1, mask, 0, instance, month});
    expect_table(patterns, 106);
}
