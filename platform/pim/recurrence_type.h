#pragma once

// The recurrence kinds of an appointment, under the values the object model stores in its
// recurrence type property. Value 4 names no kind; a stored value that is no enumerator is
// kept as it is and steps no pattern.

namespace platform {

enum class RecurrenceType : int {
    daily = 0,
    weekly = 1,
    monthly_on_day = 2,
    monthly_on_nth_weekday = 3,
    yearly_on_day = 5,
    yearly_on_nth_weekday = 6,
};

} // namespace platform
