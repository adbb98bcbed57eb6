#pragma once

// The one point-in-time type of the system: a signed count of 100-ns units since 1 January
// 1601 in local time, so values compare and subtract as integers. Fields and texts come from
// the platform's conversions and the user's locale.

#include "platform/state/clock.h"

#include <compare>
#include <cstdint>
#include <string>

namespace foundation {

struct DateFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    double seconds = 0.0;
};

enum class DateLength { short_form, long_form };
enum class DateParts { month_only, day_and_month };
enum class DateSource { picture, locale_format };
enum class Seconds { hidden, shown };

class DateTime {
public:
    DateTime() = default;
    explicit DateTime(std::int64_t count)
        : units(count)
    {
    }

    static DateTime from_filetime(const platform::FILETIME& file_time);
    static DateTime from_parts(std::uint32_t low, std::uint32_t high);
    // A date that does not convert gives the count 0.
    static DateTime from_systemtime(const platform::SYSTEMTIME& time);
    static DateTime now();
    static DateTime from_fields(const DateFields& fields);

    std::int64_t count() const { return units; }
    std::uint32_t low() const { return static_cast<std::uint32_t>(units); }
    std::uint32_t high() const { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(units) >> 32); }
    platform::FILETIME to_filetime() const { return {low(), high()}; }

    DateFields fields() const;
    // A zeroed record when the count holds no date.
    platform::SYSTEMTIME to_system_time() const;

    static int compare(DateTime a, DateTime b);
    auto operator<=>(const DateTime&) const = default;

    // Texts in the user's locale; a failed conversion leaves `out` empty.
    static void format_time(std::u16string& out, DateTime value, Seconds seconds);
    static std::u16string time_text_seconds(DateTime value);
    static std::u16string time_text(DateTime value);
    static void date_text(
        std::u16string& out, DateTime value, DateLength length, DateParts parts, DateSource source);
    static void locale_date_text(DateTime value, std::u16string& out, DateLength length);
    static void day_text(DateTime value, std::u16string& out);

private:
    std::int64_t units = 0;
};

// The picture of a day and month in the order the locale's short date puts them: "MMMM dd" or
// "dd MMMM" with named months, "MM.dd" or "dd.MM" with numbers.
std::u16string day_month_pattern(DateLength named_months);

} // namespace foundation
