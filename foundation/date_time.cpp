/*
 * Converts a 64-bit count of time units to and from calendar fields, and turns it into text
 * through the locale calls. Fields reach the count by way of SYSTEMTIME and FILETIME, and a
 * conversion that fails yields a count of 0 or a zeroed record instead of an error. Date and time
 * texts go through locale_text, while day_text writes the day number itself.
 */
#include "foundation/date_time.h"

#include "foundation/strings.h"
#include "platform/state/locale.h"

#include <algorithm>

namespace foundation {

namespace {

constexpr std::int64_t units_per_second = 10'000'000;
constexpr std::int64_t units_per_minute = 60 * units_per_second;
// The size every locale text call is given, terminator included.
constexpr int text_buffer_units = 64;

// SYSTEMTIME fields are 16 bits wide and unsigned: without this check a month of 65537 would be
// cut to 1 and pass as January.
bool fits_word(int value)
{
    return value >= 0 && value <= 0xFFFF;
}

using LocaleCall = int (*)(
    platform::LCID, platform::DWORD, const platform::SYSTEMTIME*, platform::LPCWSTR, platform::LPWSTR, int);

std::u16string locale_text(LocaleCall call, platform::DWORD flags, DateTime value, const char16_t* picture)
{
    platform::SYSTEMTIME time = value.to_system_time();
    char16_t buffer[text_buffer_units] = {};
    int written = call(platform::LOCALE_USER_DEFAULT, flags, &time, picture, buffer, text_buffer_units);
    // The locale calls return 0 on failure, which includes a text that does not fit the buffer
    // with its terminator.
    return written > 0 ? std::u16string(buffer) : std::u16string();
}

} // namespace

DateTime DateTime::from_filetime(const platform::FILETIME& file_time)
{
    return from_parts(file_time.dwLowDateTime, file_time.dwHighDateTime);
}

DateTime DateTime::from_parts(std::uint32_t low, std::uint32_t high)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. Both halves are unsigned, so the top bit of low does not spread upwards: high 1
    // and low 0x80000000 give 0x180000000.
    return DateTime(static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low));
}

DateTime DateTime::from_systemtime(const platform::SYSTEMTIME& time)
{
    platform::FILETIME file_time;
    if (!platform::SystemTimeToFileTime(&time, &file_time))
        return DateTime();
    return from_filetime(file_time);
}

DateTime DateTime::now()
{
    platform::SYSTEMTIME time;
    platform::GetLocalTime(&time);
    return from_systemtime(time);
}

DateTime DateTime::from_fields(const DateFields& fields)
{
    if (!fits_word(fields.year) || !fits_word(fields.month) || !fits_word(fields.day)
        || !fits_word(fields.hour) || !fits_word(fields.minute))
        return DateTime();
    platform::SYSTEMTIME time;
    time.wYear = static_cast<platform::WORD>(fields.year);
    time.wMonth = static_cast<platform::WORD>(fields.month);
    time.wDay = static_cast<platform::WORD>(fields.day);
    time.wHour = static_cast<platform::WORD>(fields.hour);
    time.wMinute = static_cast<platform::WORD>(fields.minute);
    DateTime minute = from_systemtime(time);
    // A count of 0 stands for a failed conversion and is returned as it is; adding the seconds
    // would turn it into a moment early in 1601.
    if (minute.count() == 0)
        return minute;
    // Seconds are added as 100-ns units to keep fractions finer than the milliseconds of a
    // SYSTEMTIME: 1.5 adds 15,000,000.
    return DateTime(
        minute.count() + static_cast<std::int64_t>(fields.seconds * static_cast<double>(units_per_second)));
}

DateFields DateTime::fields() const
{
    platform::SYSTEMTIME time = to_system_time();
    DateFields out;
    out.year = time.wYear;
    out.month = time.wMonth;
    out.day = time.wDay;
    out.hour = time.wHour;
    out.minute = time.wMinute;
    // Taken from the count and not from the record, so the part below a millisecond survives. A
    // count 125,000,000 units past a whole minute gives 12.5.
    out.seconds = static_cast<double>(units % units_per_minute) / static_cast<double>(units_per_second);
    return out;
}

platform::SYSTEMTIME DateTime::to_system_time() const
{
    platform::FILETIME file_time = to_filetime();
    platform::SYSTEMTIME time;
    if (!platform::FileTimeToSystemTime(&file_time, &time))
        time = platform::SYSTEMTIME {};
    return time;
}

int DateTime::compare(DateTime a, DateTime b)
{
    return a.units < b.units ? -1 : (a.units > b.units ? 1 : 0);
}

void DateTime::format_time(std::u16string& out, DateTime value, Seconds seconds)
{
    const platform::DWORD flags = seconds == Seconds::shown ? 0 : platform::TIME_NOSECONDS;
    out = locale_text(platform::GetTimeFormat, flags, value, nullptr);
}

std::u16string DateTime::time_text_seconds(DateTime value)
{
    std::u16string out;
    format_time(out, value, Seconds::shown);
    return out;
}

std::u16string DateTime::time_text(DateTime value)
{
    std::u16string out;
    format_time(out, value, Seconds::hidden);
    return out;
}

void DateTime::date_text(
    std::u16string& out, DateTime value, DateLength length, DateParts parts, DateSource source)
{
    const bool is_long = length == DateLength::long_form;
    const bool day_and_month = parts == DateParts::day_and_month;
    if (source == DateSource::locale_format) {
        // Without the day the locale's year and month format is used, and the length then makes no
        // difference.
        platform::DWORD flags = !day_and_month ? platform::DATE_YEARMONTH
            : is_long                          ? platform::DATE_LONGDATE
                                               : platform::DATE_SHORTDATE;
        out = locale_text(platform::GetDateFormat, flags, value, nullptr);
    } else if (day_and_month) {
        // The length chooses between names and numbers here: the long form gives a picture such as
        // dd MMMM, the short one dd.MM.
        std::u16string picture = day_month_pattern(length);
        out = locale_text(platform::GetDateFormat, 0, value, picture.c_str());
    } else {
        out = locale_text(platform::GetDateFormat, 0, value, is_long ? u"MMMM" : u"MMM");
    }
}

void DateTime::locale_date_text(DateTime value, std::u16string& out, DateLength length)
{
    date_text(out, value, length, DateParts::day_and_month, DateSource::locale_format);
}

void DateTime::day_text(DateTime value, std::u16string& out)
{
    out.clear();
    append_int(out, value.to_system_time().wDay);
}

// Learns the locale's order by formatting 22 November 2000 as a short date and looking for the two
// numbers. They differ from each other and do not occur in 2000: in 22/11/2000 the day is found at
// 0 and the month at 3, so the day goes first.
std::u16string day_month_pattern(DateLength named_months)
{
    platform::SYSTEMTIME sample;
    sample.wYear = 2000;
    sample.wMonth = 11;
    sample.wDay = 22;
    std::u16string text = locale_text(
        platform::GetDateFormat, platform::DATE_SHORTDATE, DateTime::from_systemtime(sample), nullptr);
    // A number that is not found counts as lying after the end.
    std::size_t month = std::min(text.find(u"11"), text.size());
    std::size_t day = std::min(text.find(u"22"), text.size());
    // Equal positions, as when the text is empty, mean day first. So does a month written as a
    // word, since it then counts as lying at the end.
    bool month_first = month < day;
    if (named_months == DateLength::long_form)
        return month_first ? u"MMMM dd" : u"dd MMMM";
    return month_first ? u"MM.dd" : u"dd.MM";
}

} // namespace foundation
