#include "platform/state/clock.h"

#include "platform/host_settings.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>

namespace platform {

namespace {

constexpr std::int64_t units_per_ms = 10'000;
constexpr std::int64_t units_per_day = 86'400'000LL * units_per_ms;
// Days from 1 January 1601 to 1 January 1970.
constexpr std::int64_t days_1601_to_1970 = 134'774;

// Days since 1 January 1970 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    auto yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool is_leap(unsigned year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned days_in_month(unsigned year, unsigned month)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

std::int64_t host_monotonic_ms()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::optional<SYSTEMTIME> parse_frozen_time(const std::string& text)
{
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    int read = std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u.%u", &y, &mo, &d, &h, &mi, &s, &ms);
    if (read < 6)
        return std::nullopt;
    SYSTEMTIME time;
    time.wYear = static_cast<WORD>(y);
    time.wMonth = static_cast<WORD>(mo);
    time.wDay = static_cast<WORD>(d);
    time.wHour = static_cast<WORD>(h);
    time.wMinute = static_cast<WORD>(mi);
    time.wSecond = static_cast<WORD>(s);
    time.wMilliseconds = static_cast<WORD>(ms);
    FILETIME check;
    if (y > 0xFFFF || ms > 999 || !SystemTimeToFileTime(&time, &check))
        return std::nullopt;
    FileTimeToSystemTime(&check, &time);
    return time;
}

// The host's wall clock in local time as a 100-ns count since 1601, plus the offset setting.
std::int64_t host_local_units()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    std::int64_t seconds
        = static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff + host_setting_int("time_offset_s", 0);
    std::int64_t units = (seconds + days_1601_to_1970 * 86'400) * 1000 * units_per_ms;
    return units + (now.tv_nsec / 1'000'000) * units_per_ms;
}

} // namespace

DWORD GetTickCount()
{
    if (host_setting("tick_frozen_ms"))
        return static_cast<DWORD>(host_setting_int("tick_frozen_ms", 0));
    auto ticks = host_monotonic_ms() + host_setting_int("tick_offset_ms", 0);
    return static_cast<DWORD>(static_cast<std::uint64_t>(ticks));
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (time == nullptr)
        return;
    if (auto frozen = host_setting("time_frozen")) {
        if (auto parsed = parse_frozen_time(*frozen)) {
            *time = *parsed;
            return;
        }
    }
    std::int64_t units = host_local_units();
    FILETIME file_time {
        static_cast<DWORD>(units), static_cast<DWORD>(static_cast<std::uint64_t>(units) >> 32)};
    FileTimeToSystemTime(&file_time, time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* file_time)
{
    if (time == nullptr || file_time == nullptr || time->wYear < 1601 || time->wYear > 30827
        || time->wMonth < 1 || time->wMonth > 12 || time->wDay < 1
        || time->wDay > days_in_month(time->wYear, time->wMonth) || time->wHour > 23 || time->wMinute > 59
        || time->wSecond > 59 || time->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::int64_t days = days_from_civil(time->wYear, time->wMonth, time->wDay) + days_1601_to_1970;
    std::int64_t ms
        = ((static_cast<std::int64_t>(time->wHour) * 60 + time->wMinute) * 60 + time->wSecond) * 1000
        + time->wMilliseconds;
    auto units = static_cast<std::uint64_t>(days * units_per_day + ms * units_per_ms);
    file_time->dwLowDateTime = static_cast<DWORD>(units);
    file_time->dwHighDateTime = static_cast<DWORD>(units >> 32);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* time)
{
    if (file_time == nullptr || time == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::uint64_t units
        = (static_cast<std::uint64_t>(file_time->dwHighDateTime) << 32) | file_time->dwLowDateTime;
    // The count is signed on the device; the upper half of the range holds no date.
    if (units > static_cast<std::uint64_t>(INT64_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto signed_units = static_cast<std::int64_t>(units);
    std::int64_t days = signed_units / units_per_day;
    std::int64_t ms = (signed_units % units_per_day) / units_per_ms;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(days - days_1601_to_1970, year, month, day);
    time->wYear = static_cast<WORD>(year);
    time->wMonth = static_cast<WORD>(month);
    time->wDay = static_cast<WORD>(day);
    // 1 January 1601 was a Monday.
    time->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    time->wHour = static_cast<WORD>(ms / 3'600'000);
    time->wMinute = static_cast<WORD>(ms / 60'000 % 60);
    time->wSecond = static_cast<WORD>(ms / 1000 % 60);
    time->wMilliseconds = static_cast<WORD>(ms % 1000);
    return TRUE;
}

} // namespace platform
