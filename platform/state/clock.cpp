#include "platform/state/clock.h"

#include "platform/host_settings.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>

namespace platform {

namespace {

constexpr std::int64_t units_per_ms = 10'000;
// 864,000,000,000 units, too many for 32 bits, so the product is computed in 64 bits from its
// first factor on.
constexpr std::int64_t units_per_day = 86'400'000LL * units_per_ms;
// The device counts time from 1 January 1601; every date it can hold is proleptic Gregorian.
constexpr std::chrono::sys_days file_time_epoch {std::chrono::year {1601} / std::chrono::January / 1};
// 134,774 days, the distance between the host's epoch and the device's.
constexpr std::int64_t days_1601_to_1970
    = (std::chrono::sys_days {std::chrono::year {1970} / std::chrono::January / 1} - file_time_epoch).count();

[[gnu::hot]] std::int64_t host_monotonic_ms()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::optional<SYSTEMTIME> parse_frozen_time(const std::string& text)
{
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    int read = std::sscanf(text.c_str(), "%u-%u-%u %u:%u:%u.%u", &y, &mo, &d, &h, &mi, &s, &ms);
    // Six fields are enough: without the fraction ms keeps its 0. The fraction is read as a whole
    // number, so ".050" means 50 ms.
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
    // The year has to be tested before narrowing counts: 67561 would arrive in wYear as 2025 and
    // pass the conversion's own check.
    if (y > 0xFFFF || ms > 999 || !SystemTimeToFileTime(&time, &check))
        return std::nullopt;
    // Converting back fills in the day of the week, which the text does not carry.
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
    // tm_gmtoff is the zone's distance from UTC in seconds, daylight saving included, so adding it
    // turns the UTC count into a local one.
    std::int64_t seconds
        = static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff + host_setting_int("time_offset_s", 0);
    // With no offsets, 1 January 1970 gives 11,644,473,600 seconds, or 116,444,736,000,000,000
    // units.
    std::int64_t units = (seconds + days_1601_to_1970 * 86'400) * 1000 * units_per_ms;
    return units + (now.tv_nsec / 1'000'000) * units_per_ms;
}

// The tick count's settings as last read on this thread. Every frame asks for the tick count,
// so while the settings stay as they were it costs no more than the host's clock.
struct TickSettings {
    HostSettingsStamp stamp;
    // Empty means the count runs; 0 is a valid frozen value and must stay distinct from that.
    std::optional<long long> frozen_ms;
    long long offset_ms = 0;
};

[[gnu::hot]] const TickSettings& tick_settings()
{
    thread_local TickSettings kept;
    if (!kept.stamp.current()) {
        kept.stamp = HostSettingsStamp::now();
        kept.frozen_ms.reset();
        if (host_setting("tick_frozen_ms"))
            kept.frozen_ms = host_setting_int("tick_frozen_ms", 0);
        kept.offset_ms = host_setting_int("tick_offset_ms", 0);
    }
    return kept;
}

} // namespace

[[gnu::hot]] DWORD GetTickCount()
{
    const TickSettings& settings = tick_settings();
    if (settings.frozen_ms)
        return static_cast<DWORD>(*settings.frozen_ms);
    auto ticks = host_monotonic_ms() + settings.offset_ms;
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
    if (time == nullptr || file_time == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::chrono::year_month_day date {
        std::chrono::year {time->wYear}, std::chrono::month {time->wMonth}, std::chrono::day {time->wDay}};
    // The lower year limit keeps the day count from going negative, and the upper one keeps the
    // result inside a signed 64-bit count. date.ok() rejects month 0 and days such as 30 February,
    // and it must pass before the date is turned into days.
    if (time->wYear < 1601 || time->wYear > 30827 || !date.ok() || time->wHour > 23 || time->wMinute > 59
        || time->wSecond > 59 || time->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::int64_t days = (std::chrono::sys_days {date} - file_time_epoch).count();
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
    // Anything below a millisecond is dropped here, so a count survives the round trip only to the
    // millisecond.
    std::int64_t ms = (signed_units % units_per_day) / units_per_ms;
    const std::chrono::sys_days day_point = file_time_epoch + std::chrono::days {days};
    const std::chrono::year_month_day date {day_point};
    time->wYear = static_cast<WORD>(static_cast<int>(date.year()));
    time->wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
    time->wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
    // Sunday is 0, the order in which the locale tables list their day names.
    time->wDayOfWeek = static_cast<WORD>(std::chrono::weekday {day_point}.c_encoding());
    // For example 45,296,789 ms gives hour 12, minute 754 % 60 = 34, second 45,296 % 60 = 56 and
    // 789 ms.
    time->wHour = static_cast<WORD>(ms / 3'600'000);
    time->wMinute = static_cast<WORD>(ms / 60'000 % 60);
    time->wSecond = static_cast<WORD>(ms / 1000 % 60);
    time->wMilliseconds = static_cast<WORD>(ms % 1000);
    return TRUE;
}

} // namespace platform
