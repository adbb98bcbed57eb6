// The next occurrence of recurring appointments whose patterns began decades ago, against the
// same appointments begun last year, measured in the same run: the cost must not grow with the
// years since a pattern began. Each subject is printed as a ratio of its group's reference.

#include "bench/support/ratio_reporter.h"
#include "device/recurrence.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using device::CalendarEvent;
using foundation::DateFields;
using foundation::DateTime;

namespace {

DateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return DateTime::from_fields(DateFields {year, month, day, hour, minute, 0.0});
}

const DateTime now = at(2026, 12, 19, 12, 0);

struct Kind {
    const char* name;
    platform::RecurrenceType type;
    int interval, mask, day, instance, month;
};

// A birthday, the fourth Thursday of November, the 15th of every month, the last Friday of
// every other month, Tuesdays and Thursdays every other week, every third day.
const Kind kinds[] = {
    {"yearly_on_day", platform::RecurrenceType::yearly_on_day, 1, 0, 23, 0, 3},
    {"yearly_nth_weekday", platform::RecurrenceType::yearly_on_nth_weekday, 1, 1 << 4, 0, 4, 11},
    {"monthly_on_day", platform::RecurrenceType::monthly_on_day, 1, 0, 15, 0, 0},
    {"monthly_last_weekday", platform::RecurrenceType::monthly_on_nth_weekday, 2, 1 << 5, 0, 5, 0},
    {"weekly", platform::RecurrenceType::weekly, 2, (1 << 2) | (1 << 4), 0, 0, 0},
    {"daily", platform::RecurrenceType::daily, 3, 0, 0, 0, 0},
};

CalendarEvent appointment(const Kind& kind, int year, int month, int day)
{
    CalendarEvent e;
    e.recurring = true;
    e.no_end = true;
    e.recurrence_type = kind.type;
    e.interval = kind.interval;
    e.weekday_mask = kind.mask;
    e.day_of_month = kind.day;
    e.instance = kind.instance;
    e.month_of_year = kind.month;
    e.start = at(year, month, day, 9, 30);
    e.pattern_start = at(year, month, day);
    e.duration = 60;
    return e;
}

// 1,000 appointments of every kind, begun in the given span of years.
std::vector<CalendarEvent> calendar(int first_year, int last_year)
{
    std::vector<CalendarEvent> events;
    for (int i = 0; i < 1000; ++i) {
        const Kind& kind = kinds[i % std::size(kinds)];
        const int year = first_year + i * 7 % (last_year - first_year + 1);
        events.push_back(appointment(kind, year, 1 + i % 12, 1 + i % 28));
    }
    return events;
}

void run(benchmark::State& state, const std::vector<CalendarEvent>& events)
{
    for (auto _ : state)
        for (const auto& e : events)
            benchmark::DoNotOptimize(device::next_occurrence(e, now));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(events.size()));
}

void register_kinds()
{
    for (const auto& kind : kinds) {
        const std::string group = kind.name;
        benchmark::RegisterBenchmark((group + "/reference").c_str(),
            [&kind](benchmark::State& state) { run(state, {appointment(kind, 2025, 11, 20)}); });
        benchmark::RegisterBenchmark((group + "/40_years_old").c_str(),
            [&kind](benchmark::State& state) { run(state, {appointment(kind, 1986, 11, 20)}); });
    }
    benchmark::RegisterBenchmark(
        "calendar_of_1000/reference", [](benchmark::State& state) { run(state, calendar(2025, 2026)); });
    benchmark::RegisterBenchmark("calendar_of_1000/begun_1966_to_2026",
        [](benchmark::State& state) { run(state, calendar(1966, 2026)); });
}

} // namespace

int main(int argc, char** argv)
{
    register_kinds();
    return bench::run_benchmarks(argc, argv);
}
