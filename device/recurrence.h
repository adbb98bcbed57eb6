#pragma once

// The next occurrence of an appointment by its recurrence pattern: what the calendar keeps for
// each appointment and the home screen shows.

#include "device/calendar_event.h"
#include "foundation/date_time.h"

#include <cstdint>

namespace device {

inline constexpr std::int64_t units_per_minute = 600'000'000;
inline constexpr std::int64_t units_per_hour = 36'000'000'000;
inline constexpr std::int64_t units_per_day = 864'000'000'000;

// Length of a month as the recurrence rules count it: February has 29 days in every year
// divisible by 4, centuries included.
int rule_month_length(int year, int month);

// The weekday index of the rules: 0 is Sunday and 6 Saturday.
int rule_weekday_index(foundation::DateTime date);

// The first occurrence that has not ended (single appointments) or that starts at or after
// `now` (recurring ones), or {0, 0} when there is none: also for a pattern whose stepping
// would never end, and for one whose occurrence lies past the last date a count can hold.
Occurrence next_occurrence(const CalendarEvent& event, foundation::DateTime now);

} // namespace device
