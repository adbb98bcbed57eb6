#include "device/weekday.h"

#include "device/recurrence.h"

#include <chrono>

namespace device {

int weekday(foundation::DateTime date)
{
    using namespace std::chrono;
    // Counts begin at midnight of 1 January 1601; a count that holds no date has zero fields,
    // which name the day before 1 January of year 0.
    constexpr sys_days epoch {year {1601} / January / 1};
    constexpr sys_days no_date {year {0} / January / 0};
    const sys_days day_point = date.count() < 0 ? no_date : epoch + days {date.count() / units_per_day};
    // ISO weekdays run from 1 for Monday to 7 for Sunday.
    return static_cast<int>(std::chrono::weekday {day_point}.iso_encoding()) - 1;
}

} // namespace device
