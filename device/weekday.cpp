#include "device/weekday.h"

namespace device {

namespace {

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Leap years in [1, year], counted for any sign of year as the proleptic calendar does.
long long leap_years_through(long long year)
{
    auto floor_div = [](long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    return floor_div(year, 4) - floor_div(year, 100) + floor_div(year, 400);
}

} // namespace

int weekday(foundation::DateTime date)
{
    // Days counted from 1 January 2006, a Sunday.
    static constexpr int days_before_month[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const auto fields = date.fields();
    long long number
        = 365LL * (fields.year - 2006) + leap_years_through(fields.year - 1) - leap_years_through(2005);
    if (fields.month >= 1 && fields.month <= 12) {
        number += days_before_month[fields.month - 1];
        if (fields.month > 2 && is_leap_year(fields.year))
            ++number;
    }
    number += fields.day;
    return static_cast<int>(((number + 5) % 7 + 7) % 7);
}

} // namespace device
