#pragma once

// One appointment of the calendar as the object model gives it, with its recurrence pattern.

#include "foundation/date_time.h"
#include "platform/pim/recurrence_type.h"

#include <string>

namespace device {

struct CalendarEvent {
    std::u16string subject;
    bool recurring = false;
    // Minutes.
    int duration = 0;
    foundation::DateTime start;
    foundation::DateTime end;
    bool all_day = false;
    int id = 0;

    // The value stored; one that names no kind does not step.
    platform::RecurrenceType recurrence_type = platform::RecurrenceType::daily;
    foundation::DateTime pattern_start;
    foundation::DateTime end_bound;
    foundation::DateTime last_bound;
    bool no_end = false;
    int occurrences = 0;
    int interval = 0;
    // Bit i for weekday index i, 0 = Sunday to 6 = Saturday.
    int weekday_mask = 0;
    int day_of_month = 0;
    // 1 to 4 for the first to fourth, 5 for the last.
    int instance = 0;
    int month_of_year = 0;
};

// The start and end of one occurrence; both 0 when there is none.
struct Occurrence {
    foundation::DateTime start;
    foundation::DateTime end;

    bool operator==(const Occurrence&) const = default;
};

} // namespace device
