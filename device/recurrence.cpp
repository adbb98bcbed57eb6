#include "device/recurrence.h"

#include "device/weekday.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>

namespace device {

using foundation::DateTime;
using platform::RecurrenceType;

namespace {

using Candidate = std::optional<DateTime>;

// The weekday bits; a mask without any of them names no day at all.
constexpr int week_bits = 0x7F;

bool in_mask(int mask, int index)
{
    return ((static_cast<unsigned>(mask) >> index) & 1U) != 0;
}

bool names_a_day(int mask)
{
    return (mask & week_bits) != 0;
}

bool is_month(int month)
{
    return month >= 1 && month <= 12;
}

int limited_day(int day_of_month, int year, int month)
{
    if (day_of_month < 0)
        return 0;
    const int length = rule_month_length(year, month);
    return day_of_month > length ? length : day_of_month;
}

// Days from 1 January 1601 to the first of a month; empty for a first whose midnight no count
// can hold.
std::optional<std::int64_t> first_day_number(std::int64_t year, int month)
{
    using namespace std::chrono;
    if (year < 1601 || year > 30828 || !is_month(month))
        return std::nullopt;
    constexpr sys_days epoch {std::chrono::year {1601} / January / 1};
    const sys_days first {
        std::chrono::year {static_cast<int>(year)} / std::chrono::month {static_cast<unsigned>(month)} / 1};
    const std::int64_t day = (first - epoch).count();
    if (day > std::numeric_limits<std::int64_t>::max() / units_per_day)
        return std::nullopt;
    return day;
}

// The candidate of a pattern's stepping. A move that would leave the range of dates ends the
// stepping instead of overflowing; that is the only bound, so a pattern whose stepping would
// never end is told apart before or while it steps.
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
        if (__builtin_mul_overflow(days, units_per_day, &delta)
            || __builtin_add_overflow(u.count(), delta, &moved) || moved < 0)
            return false;
        u = DateTime(moved);
        return true;
    }

    // To the first of the month `months` months after the candidate's, at its time of day.
    bool add_months(std::int64_t months)
    {
        const auto f = u.fields();
        const std::int64_t index = f.year * 12LL + (f.month - 1) + months;
        const auto first = first_day_number(index / 12, static_cast<int>(index % 12) + 1);
        return first && add_days(*first - u.count() / units_per_day);
    }

    // Whole days left before the last count a date can hold.
    std::int64_t days_left() const
    {
        return (std::numeric_limits<std::int64_t>::max() - u.count()) / units_per_day;
    }

    DateTime u;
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

// The masked days a copy reaches when it steps from `from` one day at a time while it is not
// after `until`, and the weekday index of the day it stops on.
struct MaskedCount {
    int n = 0;
    int w = 0;
};

MaskedCount count_masked_days(DateTime from, DateTime until, int mask, int w)
{
    MaskedCount count {0, w};
    for (DateTime copy = from; copy <= until;) {
        copy = DateTime(copy.count() + units_per_day);
        count.w = rule_weekday_index(copy);
        if (in_mask(mask, count.w))
            ++count.n;
    }
    return count;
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
    auto day = first_day_number(to.year, to.month);
    if (!day)
        return std::nullopt;
    std::int64_t first_at_time = 0;
    if (__builtin_add_overflow(*day * units_per_day, time_of_day, &first_at_time)
        || first_at_time >= now.count()) {
        if (--to.month == 0) {
            to.month = 12;
            --to.year;
        }
        day = first_day_number(to.year, to.month);
        if (!day)
            return std::nullopt;
    }
    const std::int64_t u_day = u.count() / units_per_day;
    if (*day <= u_day)
        return std::nullopt;
    return MonthJump {*day - u_day, (to.year * 12LL + to.month) - (from.year * 12LL + from.month)};
}

// Days from the candidate to the first of the month of the year that holds now or comes next,
// at the candidate's time of day. No state before it can end a yearly stepping, which ends
// only in that month at or after now.
std::optional<std::int64_t> year_month_jump(DateTime u, DateTime now, int month_of_year)
{
    const auto f = now.fields();
    const int year = f.month <= month_of_year ? f.year : f.year + 1;
    const auto day = first_day_number(year, month_of_year);
    const std::int64_t u_day = u.count() / units_per_day;
    if (!day || *day <= u_day)
        return std::nullopt;
    return *day - u_day;
}

Candidate step_daily(const CalendarEvent& e, DateTime now, Stepper s)
{
    if (e.weekday_mask != 0) {
        if (!names_a_day(e.weekday_mask) || !s.add_days(days_before(s.u, now)))
            return std::nullopt;
        while (s.u < now || !in_mask(e.weekday_mask, rule_weekday_index(s.u)))
            if (!s.add_days(1))
                return std::nullopt;
        return s.u;
    }
    if (e.interval == 0 || !(s.u < now))
        return s.u;
    // A negative interval moves a candidate before now further away for ever.
    if (e.interval < 0)
        return std::nullopt;
    if (!s.add_days(days_before(s.u, now) / e.interval * e.interval))
        return std::nullopt;
    while (s.u < now)
        if (!s.add_days(e.interval))
            return std::nullopt;
    return s.u;
}

Candidate step_weekly(const CalendarEvent& e, DateTime now, Stepper s)
{
    if (!names_a_day(e.weekday_mask))
        return std::nullopt;
    // The stepping repeats itself every `interval` weeks, so whole periods before now are skipped.
    if (e.interval >= 1) {
        const std::int64_t period = 7LL * e.interval;
        if (!s.add_days(days_before(s.u, now) / period * period))
            return std::nullopt;
    }
    int saturdays = 0;
    while (s.u < now || !in_mask(e.weekday_mask, rule_weekday_index(s.u))) {
        if (rule_weekday_index(s.u) == 6) {
            // Below 1 the interval takes Saturday back to the same week or an earlier one. Once
            // a whole such week has passed without a day, every later week is earlier still.
            if (e.interval < 1 && ++saturdays == 2)
                return std::nullopt;
            if (!s.add_days(7LL * e.interval - 7))
                return std::nullopt;
        }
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
        const auto segment_day = first_day_number(segment, 1);
        const std::int64_t limit
            = segment_day ? std::min(now.count(), *segment_day * units_per_day) : now.count();
        seen.fill(-1);
        if (s.u.count() + round >= limit)
            return true;
        const std::int64_t rounds = (limit - 1 - s.u.count()) / round;
        return s.add_days(rounds * (round / units_per_day));
    }

private:
    std::array<std::int64_t, 4 * 12 * 32> seen {};
    int current = -1;
};

// One round of the monthly stepping on a day.
bool step_month_on_day(const CalendarEvent& e, Stepper& s)
{
    auto f = s.u.fields();
    const int target = limited_day(e.day_of_month, f.year, f.month);
    if (f.day < target)
        return s.add_days(target - f.day);
    if (!s.add_days(rule_month_length(f.year, f.month) - f.day))
        return false;
    // Every month adds at least 28 days: months that cannot fit would leave the range anyway.
    if (e.interval > 1 && (e.interval - 1) > s.days_left() / 28)
        return false;
    for (int i = 1; i < e.interval; ++i) {
        f = s.u.fields();
        if (!s.add_days(rule_month_length(f.year, f.month % 12 + 1)))
            return false;
    }
    f = s.u.fields();
    return s.add_days(limited_day(e.day_of_month, f.year, f.month));
}

Candidate step_monthly_on_day(const CalendarEvent& e, DateTime now, Stepper s)
{
    if (e.day_of_month == 0 || e.interval == 0)
        return s.u;
    std::optional<MonthlyCycle> cycle;
    while (s.u < now) {
        if (!cycle && now.count() - s.u.count() > cycle_search_units)
            cycle.emplace();
        if (cycle && !cycle->skip(s, now))
            return std::nullopt;
        if (!(s.u < now))
            break;
        const DateTime before = s.u;
        if (!step_month_on_day(e, s))
            return std::nullopt;
        // A round that leaves the candidate where it was repeats for ever: a negative day with
        // an interval of 1 or less, once on the last day of a month.
        if (s.u == before)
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

// The month starts from a month whose counter is k to the next month whose counter is 0: no
// day of the months between can end a monthly stepping on a weekday.
std::int64_t months_to_counter_0(std::int64_t k, int interval)
{
    return std::llabs(interval) - k;
}

Candidate step_monthly_last(const CalendarEvent& e, DateTime now, Stepper s)
{
    DateTime last;
    std::int64_t k = 0;
    if (const auto jump = month_jump(s.u, now)) {
        const auto counter = month_counter(jump->months, e.interval);
        if (!counter || !s.add_days(jump->days))
            return std::nullopt;
        k = *counter;
        if (in_mask(e.weekday_mask, rule_weekday_index(s.u)))
            last = s.u;
    }
    for (;;) {
        if (k != 0) {
            if (!s.add_months(months_to_counter_0(k, e.interval)))
                return std::nullopt;
            k = 0;
            last = DateTime();
        } else {
            if (!s.add_days(1))
                return std::nullopt;
            if (first_of_month(s.u)) {
                if (last >= now)
                    return last;
                if (e.interval == 0)
                    return std::nullopt;
                k = (k + 1) % e.interval;
            }
        }
        if (in_mask(e.weekday_mask, rule_weekday_index(s.u)))
            last = s.u;
    }
}

Candidate step_monthly_nth(const CalendarEvent& e, DateTime now, Stepper s)
{
    const DateTime before_first(s.u.count() - s.u.fields().day * units_per_day);
    if (before_first.count() < 0)
        return std::nullopt;
    auto [n, w] = count_masked_days(before_first, s.u, e.weekday_mask, 0);
    std::int64_t k = 0;
    if (const auto jump = month_jump(s.u, now)) {
        const auto counter = month_counter(jump->months, e.interval);
        if (!counter || !s.add_days(jump->days))
            return std::nullopt;
        k = *counter;
        w = rule_weekday_index(s.u);
        n = in_mask(e.weekday_mask, w) ? 1 : 0;
    }
    while (s.u < now || !in_mask(e.weekday_mask, w) || n != e.instance || k != 0) {
        if (k != 0) {
            if (!s.add_months(months_to_counter_0(k, e.interval)))
                return std::nullopt;
            k = 0;
            n = 0;
        } else {
            if (!s.add_days(1))
                return std::nullopt;
            if (first_of_month(s.u)) {
                if (e.interval == 0)
                    return std::nullopt;
                k = (k + 1) % e.interval;
                n = 0;
            }
        }
        w = rule_weekday_index(s.u);
        if (in_mask(e.weekday_mask, w))
            ++n;
    }
    return s.u;
}

Candidate step_yearly_on_day(const CalendarEvent& e, DateTime now, Stepper s)
{
    const auto jump = year_month_jump(s.u, now, e.month_of_year);
    if (!s.add_days(jump ? *jump : days_before(s.u, now)))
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
        if (!s.add_days(*jump))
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
        const auto first = first_day_number(f.year, f.month);
        if (!first)
            return std::nullopt;
        const auto count = count_masked_days(DateTime(*first * units_per_day), s.u, e.weekday_mask, w);
        n = count.n;
        w = count.w;
    }
    if (f.month != e.month_of_year) {
        const auto first = first_day_number(f.month < e.month_of_year ? f.year : f.year + 1, e.month_of_year);
        if (!first)
            return std::nullopt;
        s.u = DateTime(*first * units_per_day);
    }
    if (const auto jump = year_month_jump(s.u, now, e.month_of_year)) {
        if (!s.add_days(*jump))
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

// Instances 1 to 4 count to the Nth day of the mask and 5 takes the last; an instance outside
// them is never counted to.
bool is_instance(int instance)
{
    return instance >= 1 && instance <= 5;
}

Candidate step(const CalendarEvent& e, DateTime now, Stepper s)
{
    switch (e.recurrence_type) {
    case RecurrenceType::daily:
        return step_daily(e, now, s);
    case RecurrenceType::weekly:
        return step_weekly(e, now, s);
    case RecurrenceType::monthly_on_day:
        return step_monthly_on_day(e, now, s);
    case RecurrenceType::monthly_on_nth_weekday:
        if (e.instance == 0)
            return s.u;
        if (!is_instance(e.instance) || !names_a_day(e.weekday_mask))
            return std::nullopt;
        return e.instance == 5 ? step_monthly_last(e, now, s) : step_monthly_nth(e, now, s);
    case RecurrenceType::yearly_on_day:
        // A day of 0 or less is never the day of a month.
        if (e.day_of_month <= 0 || !is_month(e.month_of_year))
            return std::nullopt;
        return step_yearly_on_day(e, now, s);
    case RecurrenceType::yearly_on_nth_weekday:
        if (!is_instance(e.instance) || !names_a_day(e.weekday_mask) || !is_month(e.month_of_year))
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
    if (!is_month(month))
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
