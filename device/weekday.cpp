#include "device/weekday.h"

#include <chrono>

namespace device {

int weekday(foundation::DateTime date)
{
    using namespace std::chrono;
    const auto f = date.fields();
    // A count that holds no date has zero fields: with January in place of month 0, day 0 is
    // the day before the first, as the day number of the fields counts it.
    const unsigned month_number = f.month >= 1 && f.month <= 12 ? static_cast<unsigned>(f.month) : 1U;
    const sys_days first {year {f.year} / month {month_number} / day {1}};
    const sys_days day_point = first + days {f.day - 1};
    // ISO weekdays run from 1 for Monday to 7 for Sunday.
    return static_cast<int>(std::chrono::weekday {day_point}.iso_encoding()) - 1;
}

} // namespace device
