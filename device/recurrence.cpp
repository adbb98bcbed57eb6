#include "device/recurrence.h"

#include "device/weekday.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace device {

using foundation::DateFields;
using foundation::DateTime;

namespace {

using Candidate = std::optional<DateTime>;

bool in_mask(int mask, int index)
{
    return ((static_cast<unsigned>(mask) >> index) & 1U) != 0;
}

int limited_day(int day_of_month, int year, int month)
{
    if (day_of_month < 0)
        return 0;
    const int length = rule_month_length(year, month);
    return day_of_month > length ? length : day_of_month;
}

// The candidate of a pattern's stepping. Every move is counted, so that a pattern that can
// never be satisfied ends after max_day_steps, and a move that would leave the range of dates
// ends the stepping too instead of overflowing.
class Stepper {
public:
    explicit Stepper(DateTime start)
        : u(start)
    {
    }

    bool add_days(std::int64_t days)
    {
        std::int64_t delta = 0;
        std::int64_t moved = 0;
        if (++steps > max_day_steps || __builtin_mul_overflow(days, units_per_day, &delta)
            || __builtin_add_overflow(u.count(), delta, &moved) || moved < 0)
            return false;
        u = DateTime(moved);
        return true;
    }

    // Moves without counting a step: the jumps that bring an old pattern up to now.
    bool jump_days(std::int64_t days)
    {
        const int kept = steps;
        steps = 0;
        const bool moved = add_days(days);
        steps = kept;
        return moved;
    }

    DateTime u;

private:
    int steps = 0;
};

bool first_of_month(DateTime date)
{
    return date.fields().day == 1;
}

// Whole days the candidate can move while staying before now.
std::int64_t days_before(DateTime u, DateTime now)
{
    return u < now ? (now.count() - u.count() - 1) / units_per_day : 0;
}

// The latest first of a month, at the candidate's time of day, that lies after the candidate
// and before now, with the number of month starts passed on the way. Day-by-day stepping
// visits it with nothing else of the state but the month counter depending on the days before.
struct MonthJump {
    std::int64_t days = 0;
    std::int64_t months = 0;
};

std::optional<MonthJump> month_jump(DateTime u, DateTime now)
{
    if (!(u < now))
        return std::nullopt;
    const auto from = u.fields();
    auto to = now.fields();
    const std::int64_t time_of_day = u.count() % units_per_day;
    auto first_day = [](int year, int month) {
        return DateTime::from_fields(DateFields {year, month, 1, 0, 0, 0.0}).count() / units_per_day;
    };
    std::int64_t day = first_day(to.year, to.month);
    if (day * units_per_day + time_of_day >= now.count()) {
        if (--to.month == 0) {
            to.month = 12;
            --to.year;
        }
        if (to.year < 1601)
            return std::nullopt;
        day = first_day(to.year, to.month);
    }
    const std::int64_t u_day = u.count() / units_per_day;
    if (day <= u_day)
        return std::nullopt;
    return MonthJump {day - u_day, (to.year * 12LL + to.month) - (from.year * 12LL + from.month)};
}

// Days from the candidate to the first of the month of the year that holds now or comes next,
// at the candidate's time of day. No state before it can end a yearly stepping, which ends
// only in that month at or after now.
std::optional<std::int64_t> year_month_jump(DateTime u, DateTime now, int month_of_year)
{
    if (month_of_year < 1 || month_of_year > 12)
        return std::nullopt;
    const auto f = now.fields();
    const int year = f.month <= month_of_year ? f.year : f.year + 1;
    const std::int64_t day
        = DateTime::from_fields(DateFields {year, month_of_year, 1, 0, 0, 0.0}).count() / units_per_day;
    const std::int64_t u_day = u.count() / units_per_day;
    if (day <= u_day)
        return std::nullopt;
    return day - u_day;
}

Candidate step_daily(const CalendarEvent& e, DateTime now, Stepper s)
{
    if (e.weekday_mask != 0) {
        if (!s.jump_days(days_before(s.u, now)))
            return std::nullopt;
        while (s.u < now || !in_mask(e.weekday_mask, rule_weekday_index(s.u)))
            if (!s.add_days(1))
                return std::nullopt;
        return s.u;
    }
    if (e.interval == 0)
        return s.u;
    // A negative interval moves the candidate away from now for ever.
    if (e.interval < 0)
        return std::nullopt;
    if (!s.jump_days(days_before(s.u, now) / e.interval * e.interval))
        return std::nullopt;
    while (s.u < now)
        if (!s.add_days(e.interval))
            return std::nullopt;
    return s.u;
}

Candidate step_weekly(const CalendarEvent& e, DateTime now, Stepper s)
{
    // The stepping repeats itself every `interval` weeks, so whole periods before now are skipped.
    if (e.interval >= 1) {
        const std::int64_t period = 7LL * e.interval;
        if (!s.jump_days(days_before(s.u, now) / period * period))
            return std::nullopt;
    }
    while (s.u < now || !in_mask(e.weekday_mask, rule_weekday_index(s.u))) {
        if (rule_weekday_index(s.u) == 6 && !s.add_days(7LL * e.interval - 7))
            return std::nullopt;
        if (!s.add_days(1))
            return std::nullopt;
    }
    return s.u;
}

// The first year at or after `year` whose February has 28 days though the year is divisible
// by 4: there the rules' months part from the calendar's.
int rules_part_from_calendar(int year)
{
    int century = (year + 99) / 100 * 100;
    while (century % 400 == 0)
        century += 100;
    return century;
}

// Between the years where the rules' February parts from the calendar's, the monthly stepping
// on a day depends only on the place in a four-year cycle and the day of the month. Once such
// a state comes round again, whole rounds that end before now are skipped; patterns younger
// than this never look for one.
constexpr std::int64_t cycle_search_units = 8 * 1461 / 4 * units_per_day;

class MonthlyCycle {
public:
    // Moves the candidate on by whole rounds once its state has come round again.
    bool skip(Stepper& s, DateTime now)
    {
        const auto f = s.u.fields();
        const int segment = rules_part_from_calendar(f.year);
        if (segment != current) {
            seen.fill(-1);
            current = segment;
        }
        const int key = ((f.year % 4) * 12 + f.month - 1) * 32 + f.day;
        if (seen[key] < 0) {
            seen[key] = s.u.count();
            return true;
        }
        const std::int64_t round = s.u.count() - seen[key];
        const std::int64_t limit
            = std::min(now.count(), DateTime::from_fields(DateFields {segment, 1, 1, 0, 0, 0.0}).count());
        seen.fill(-1);
        if (s.u.count() + round >= limit)
            return true;
        const std::int64_t rounds = (limit - 1 - s.u.count()) / round;
        return s.jump_days(rounds * (round / units_per_day));
    }

private:
    std::array<std::int64_t, 4 * 12 * 32> seen {};
    int current = -1;
};

Candidate step_monthly_on_day(const CalendarEvent& e, DateTime now, Stepper s)
{
    if (e.day_of_month == 0 || e.interval == 0)
        return s.u;
    // A negative day parks the candidate on the last day of a month for ever.
    if (e.day_of_month < 0)
        return std::nullopt;
    std::optional<MonthlyCycle> cycle;
    while (s.u < now) {
        if (!cycle && now.count() - s.u.count() > cycle_search_units)
            cycle.emplace();
        if (cycle && !cycle->skip(s, now))
            return std::nullopt;
        if (!(s.u < now))
            break;
        auto f = s.u.fields();
        const int target = limited_day(e.day_of_month, f.year, f.month);
        if (f.day < target) {
            if (!s.add_days(target - f.day))
                return std::nullopt;
            continue;
        }
        if (!s.add_days(rule_month_length(f.year, f.month) - f.day))
            return std::nullopt;
        for (int i = 1; i < e.interval; ++i) {
            f = s.u.fields();
            if (!s.add_days(rule_month_length(f.year, f.month % 12 + 1)))
                return std::nullopt;
        }
        f = s.u.fields();
        if (!s.add_days(limited_day(e.day_of_month, f.year, f.month)))
            return std::nullopt;
    }
    return s.u;
}

// The month counter of the monthly patterns after `months` month starts; empty when the
// interval is 0, where the counter would be divided by zero.
std::optional<std::int64_t> month_counter(std::int64_t months, int interval)
{
    if (interval == 0)
        return std::nullopt;
    return months % std::llabs(interval);
}

Candidate step_monthly_last(const CalendarEvent& e, DateTime now, Stepper s)
{
    DateTime last;
    std::int64_t k = 0;
    if (const auto jump = month_jump(s.u, now)) {
        const auto counter = month_counter(jump->months, e.interval);
        if (!counter || !s.jump_days(jump->days))
            return std::nullopt;
        k = *counter;
        if (in_mask(e.weekday_mask, rule_weekday_index(s.u)))
            last = s.u;
    }
    for (;;) {
        if (!s.add_days(1))
            return std::nullopt;
        if (first_of_month(s.u)) {
            if (last >= now && k == 0)
                return last;
            if (e.interval == 0)
                return std::nullopt;
            k = (k + 1) % e.interval;
        }
        if (in_mask(e.weekday_mask, rule_weekday_index(s.u)))
            last = s.u;
    }
}

Candidate step_monthly_nth(const CalendarEvent& e, DateTime now, Stepper s)
{
    DateTime copy(s.u.count() - s.u.fields().day * units_per_day);
    if (copy.count() < 0)
        return std::nullopt;
    int n = 0;
    int w = 0;
    while (copy <= s.u) {
        copy = DateTime(copy.count() + units_per_day);
        w = rule_weekday_index(copy);
        if (in_mask(e.weekday_mask, w))
            ++n;
    }
    std::int64_t k = 0;
    if (const auto jump = month_jump(s.u, now)) {
        const auto counter = month_counter(jump->months, e.interval);
        if (!counter || !s.jump_days(jump->days))
            return std::nullopt;
        k = *counter;
        w = rule_weekday_index(s.u);
        n = in_mask(e.weekday_mask, w) ? 1 : 0;
    }
    while (s.u < now || !in_mask(e.weekday_mask, w) || n != e.instance || k != 0) {
        if (!s.add_days(1))
            return std::nullopt;
        if (first_of_month(s.u)) {
            if (e.interval == 0)
                return std::nullopt;
            k = (k + 1) % e.interval;
            n = 0;
        }
        w = rule_weekday_index(s.u);
        if (in_mask(e.weekday_mask, w))
            ++n;
    }
    return s.u;
}

Candidate step_yearly_on_day(const CalendarEvent& e, DateTime now, Stepper s)
{
    // A day of 0 or less is never the day of a month.
    if (e.day_of_month <= 0)
        return std::nullopt;
    const auto jump = year_month_jump(s.u, now, e.month_of_year);
    if (!s.jump_days(jump ? *jump : days_before(s.u, now)))
        return std::nullopt;
    auto f = s.u.fields();
    int target = limited_day(e.day_of_month, f.year, f.month);
    while (s.u < now || f.month != e.month_of_year || f.day != target) {
        if (!s.add_days(1))
            return std::nullopt;
        f = s.u.fields();
        if (f.day == 1)
            target = limited_day(e.day_of_month, f.year, f.month);
    }
    return s.u;
}

Candidate step_yearly_last(const CalendarEvent& e, DateTime now, Stepper s)
{
    DateTime last;
    if (const auto jump = year_month_jump(s.u, now, e.month_of_year)) {
        if (!s.jump_days(*jump))
            return std::nullopt;
        if (in_mask(e.weekday_mask, rule_weekday_index(s.u)))
            last = s.u;
    }
    for (;;) {
        if (!s.add_days(1))
            return std::nullopt;
        const auto f = s.u.fields();
        const int month_before = f.month == 1 ? 12 : f.month - 1;
        if (f.day == 1 && last >= now && month_before == e.month_of_year)
            return last;
        if (in_mask(e.weekday_mask, rule_weekday_index(s.u)))
            last = s.u;
    }
}

Candidate step_yearly_nth(const CalendarEvent& e, DateTime now, Stepper s)
{
    auto f = s.u.fields();
    int w = rule_weekday_index(s.u);
    int n = 0;
    if (f.month == e.month_of_year) {
        DateTime copy = DateTime::from_fields(DateFields {f.year, f.month, 1, 0, 0, 0.0});
        while (copy <= s.u) {
            copy = DateTime(copy.count() + units_per_day);
            w = rule_weekday_index(copy);
            if (in_mask(e.weekday_mask, w))
                ++n;
        }
    }
    if (f.month < e.month_of_year)
        s.u = DateTime::from_fields(DateFields {f.year, e.month_of_year, 1, 0, 0, 0.0});
    else if (f.month > e.month_of_year)
        s.u = DateTime::from_fields(DateFields {f.year + 1, e.month_of_year, 1, 0, 0, 0.0});
    if (const auto jump = year_month_jump(s.u, now, e.month_of_year)) {
        if (!s.jump_days(*jump))
            return std::nullopt;
        w = rule_weekday_index(s.u);
        n = in_mask(e.weekday_mask, w) ? 1 : 0;
    }
    f = s.u.fields();
    while (s.u < now || !in_mask(e.weekday_mask, w) || n != e.instance || f.month != e.month_of_year) {
        if (!s.add_days(1))
            return std::nullopt;
        f = s.u.fields();
        if (f.day == 1)
            n = 0;
        w = rule_weekday_index(s.u);
        if (in_mask(e.weekday_mask, w))
            ++n;
    }
    return s.u;
}

Candidate step(const CalendarEvent& e, DateTime now, Stepper s)
{
    switch (e.recurrence_type) {
    case 0:
        return step_daily(e, now, s);
    case 1:
        return step_weekly(e, now, s);
    case 2:
        return step_monthly_on_day(e, now, s);
    case 3:
        if (e.instance == 0)
            return s.u;
        // Any other instance outside 1 to 5 is never counted to, so the stepping would not end.
        if (e.instance < 0 || e.instance > 5)
            return std::nullopt;
        return e.instance == 5 ? step_monthly_last(e, now, s) : step_monthly_nth(e, now, s);
    case 5:
        return step_yearly_on_day(e, now, s);
    case 6:
        if (e.instance < 1 || e.instance > 5)
            return std::nullopt;
        return e.instance == 5 ? step_yearly_last(e, now, s) : step_yearly_nth(e, now, s);
    default:
        return s.u;
    }
}

} // namespace

int rule_month_length(int year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return lengths[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
}

int rule_weekday_index(DateTime date)
{
    return (weekday(date) + 1) % 7;
}

Occurrence next_occurrence(const CalendarEvent& event, DateTime now)
{
    if (!event.recurring)
        return event.end >= now ? Occurrence {event.start, event.end} : Occurrence {};
    if (!event.no_end && (event.occurrences == 0 || event.last_bound < now))
        return {};
    const auto start = event.start.fields();
    const auto pattern = event.pattern_start.fields();
    const std::int64_t shift
        = (start.hour - pattern.hour) * units_per_hour + (start.minute - pattern.minute) * units_per_minute;
    const std::int64_t first = event.pattern_start.count() + shift;
    if (first < 0)
        return {};
    const auto u = step(event, now, Stepper(DateTime(first)));
    if (!u || (!event.no_end && *u > event.end_bound))
        return {};
    std::int64_t end = 0;
    if (__builtin_add_overflow(
            u->count(), static_cast<std::int64_t>(event.duration) * units_per_minute, &end))
        return {};
    return {*u, DateTime(end)};
}

} // namespace device
