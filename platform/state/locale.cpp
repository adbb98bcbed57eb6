/*
 * Formats dates and times for en-US or de-DE and reports the matching language ids. Both format
 * functions take the same path: choose a table, check the arguments and flags, take the given time
 * or the current one, validate it, expand a picture into a string and deliver that to the caller's
 * buffer. Validation must come before expansion, because the month and weekday fields index the
 * name tables directly. The locale setting is looked up on each call that needs the user's locale,
 * so a change shows at the next one.
 */
#include "platform/state/locale.h"

#include "platform/host_settings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace platform {

namespace {

// Month names are indexed by wMonth - 1 and day names by wDayOfWeek, Sunday first. The
// initialisers below are positional, so a new field has to go into both tables at the same place.
struct LocaleTable {
    LANGID language;
    std::u16string_view short_date;
    std::u16string_view long_date;
    std::u16string_view year_month;
    std::u16string_view time;
    std::u16string_view am;
    std::u16string_view pm;
    std::u16string_view months[12];
    std::u16string_view short_months[12];
    std::u16string_view days[7];
    std::u16string_view short_days[7];
};

const LocaleTable en_us = {
    LANG_EN_US,
    u"M/d/yyyy",
    u"dddd, MMMM d, yyyy",
    u"MMMM yyyy",
    u"h:mm:ss tt",
    u"AM",
    u"PM",
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
        u"October", u"November", u"December"},
    {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"},
    {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
    {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
};

// The empty markers make a t field in a caller's picture add nothing.
const LocaleTable de_de = {
    LANG_DE_DE,
    u"dd.MM.yyyy",
    u"dddd, d. MMMM yyyy",
    u"MMMM yyyy",
    u"HH:mm:ss",
    u"",
    u"",
    {u"Januar", u"Februar", u"M\u00E4rz", u"April", u"Mai", u"Juni", u"Juli", u"August", u"September",
        u"Oktober", u"November", u"Dezember"},
    {u"Jan", u"Feb", u"Mrz", u"Apr", u"Mai", u"Jun", u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"},
    {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"},
    {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"},
};

// Only the first two letters count, in either case: "de-DE", "DE" and "de-AT" all choose German,
// and any other text chooses en-US.
const LocaleTable& user_locale()
{
    std::string name = host_setting_or("locale", "en-US");
    return name.size() >= 2 && (name[0] == 'd' || name[0] == 'D') && (name[1] == 'e' || name[1] == 'E')
        ? de_de
        : en_us;
}

// Null stands for a locale the host does not know; bad_arguments turns it into the error.
const LocaleTable* locale_for(LCID locale)
{
    if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT)
        return &user_locale();
    if (locale == LANG_EN_US)
        return &en_us;
    if (locale == LANG_DE_DE)
        return &de_de;
    return nullptr;
}

// Which fields a picture may name: a date picture knows d, M and y, a time picture h, H, m, s
// and t; every other letter is copied as it stands.
enum class PictureKind { date, time };

bool is_field(PictureKind kind, char16_t unit)
{
    if (kind == PictureKind::date)
        return unit == u'd' || unit == u'M' || unit == u'y';
    return unit == u'h' || unit == u'H' || unit == u'm' || unit == u's' || unit == u't';
}

// Padding is a minimum width, so 5 becomes "05" while 2025 keeps its four digits.
void append_number(std::u16string& out, unsigned value, bool padded)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, padded ? "%02u" : "%u", value);
    for (const char* c = digits; *c; ++c)
        out.push_back(static_cast<char16_t>(*c));
}

// Midnight, hour 0, takes the morning marker and noon, hour 12, the afternoon one.
std::u16string_view marker(const LocaleTable& table, const SYSTEMTIME& time)
{
    return time.wHour < 12 ? table.am : table.pm;
}

void append_field(
    std::u16string& out, const LocaleTable& table, const SYSTEMTIME& time, char16_t field, std::size_t run)
{
    // The 12-hour clock has no 0: hours 0 and 12 both give 12, and 13 gives 1.
    unsigned hour12 = time.wHour % 12 == 0 ? 12 : time.wHour % 12;
    switch (field) {
    case u'd':
        // One or two letters give the number, three the short name, four or more the full name.
        // The names rely on complete_date having set the day of the week.
        if (run <= 2)
            append_number(out, time.wDay, run == 2);
        else
            out.append(run == 3 ? table.short_days[time.wDayOfWeek] : table.days[time.wDayOfWeek]);
        break;
    case u'M':
        if (run <= 2)
            append_number(out, time.wMonth, run == 2);
        else
            out.append(run == 3 ? table.short_months[time.wMonth - 1] : table.months[time.wMonth - 1]);
        break;
    case u'y':
        // The year 2005 reads "5" for y, "05" for yy and "2005" for three letters or more.
        if (run <= 2)
            append_number(out, time.wYear % 100u, run == 2);
        else
            append_number(out, time.wYear, false);
        break;
    case u'h':
        append_number(out, hour12, run >= 2);
        break;
    case u'H':
        append_number(out, time.wHour, run >= 2);
        break;
    case u'm':
        append_number(out, time.wMinute, run >= 2);
        break;
    case u's':
        append_number(out, time.wSecond, run >= 2);
        break;
    case u't':
        // A single t takes the marker's first letter. On an empty marker substr(0, 1) is still
        // valid and gives an empty text.
        out.append(run == 1 ? marker(table, time).substr(0, 1) : marker(table, time));
        break;
    }
}

// Leaving out the minutes takes the seconds along, and forcing 24 hours also removes the marker.
// Hours are not dropped by any flag.
bool dropped(char16_t field, DWORD flags)
{
    if (field == u's')
        return flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS);
    if (field == u'm')
        return flags & TIME_NOMINUTESORSECONDS;
    if (field == u't')
        return flags & (TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT);
    return false;
}

// Expands a picture. A field left out by the flags takes the separator before it along, so
// "h:mm:ss tt" without seconds reads "h:mm tt".
std::u16string expand(std::u16string_view picture, PictureKind kind, const LocaleTable& table,
    const SYSTEMTIME& time, DWORD flags)
{
    std::u16string out;
    // Literal text waits here until the next field decides its fate: a field that is written
    // flushes it, a dropped one discards it. With the 24-hour flag, "h:mm:ss tt" at 15:04:05 gives
    // "15:04:05", without the space that stood before the marker.
    std::u16string pending;
    std::size_t at = 0;
    while (at < picture.size()) {
        char16_t unit = picture[at];
        if (unit == u'\'') {
            ++at;
            // Two quotes in a row outside quoted text stand for one literal quote.
            if (at < picture.size() && picture[at] == u'\'') {
                pending.push_back(u'\'');
                ++at;
                continue;
            }
            // Inside quotes a doubled quote is a literal one, so 'o''clock' gives o'clock. Without
            // a closing quote the text runs to the end of the picture.
            while (at < picture.size()) {
                if (picture[at] == u'\'' && at + 1 < picture.size() && picture[at + 1] == u'\'') {
                    pending.push_back(u'\'');
                    at += 2;
                } else if (picture[at] == u'\'') {
                    ++at;
                    break;
                } else {
                    pending.push_back(picture[at++]);
                }
            }
            continue;
        }
        if (!is_field(kind, unit)) {
            pending.push_back(unit);
            ++at;
            continue;
        }
        std::size_t run = 1;
        while (at + run < picture.size() && picture[at + run] == unit)
            ++run;
        at += run;
        // Only the letter changes and the run length stays, so at 9 o'clock h gives "9" and hh
        // gives "09".
        if (kind == PictureKind::time && unit == u'h' && (flags & TIME_FORCE24HOURFORMAT))
            unit = u'H';
        if (kind == PictureKind::time && dropped(unit, flags)) {
            pending.clear();
            continue;
        }
        out += pending;
        pending.clear();
        append_field(out, table, time, unit, run);
    }
    // Literal text after the last field has no field to drop it, so it is kept.
    return out + pending;
}

// The eight units of "1/2/2025" need a size of 9. A smaller size fails with nothing written, and
// size 0 only asks for the number.
int deliver(const std::u16string& text, LPWSTR out, int size)
{
    auto needed = static_cast<int>(text.size() + 1);
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    text.copy(out, text.size());
    // copy writes no terminator of its own.
    out[text.size()] = 0;
    return needed;
}

bool valid_time(const SYSTEMTIME& time)
{
    return time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

// Checks the date and fills in its day of the week.
bool complete_date(SYSTEMTIME& date)
{
    // The check runs on a copy with its time cleared, so an odd hour in the caller's record cannot
    // make a good date fail, and the caller's time fields stay as they were.
    SYSTEMTIME day = date;
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
    FILETIME count;
    if (!SystemTimeToFileTime(&day, &count))
        return false;
    FileTimeToSystemTime(&count, &day);
    date.wDayOfWeek = day.wDayOfWeek;
    return true;
}

// Has to run before the table is used, since this is where an unknown locale is caught.
bool bad_arguments(const LocaleTable* table, LPWSTR out, int size)
{
    if (table == nullptr || size < 0 || (size > 0 && out == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return true;
    }
    return false;
}

// Returns a copy, which lets complete_date fill in the weekday without touching the caller's
// record.
SYSTEMTIME given_or_now(const SYSTEMTIME* time)
{
    SYSTEMTIME value;
    if (time)
        value = *time;
    else
        GetLocalTime(&value);
    return value;
}

// Comparing for equality is enough because GetDateFormat lets through one format flag at most;
// both 0 and DATE_SHORTDATE end at the short date.
std::u16string_view date_picture(const LocaleTable& table, DWORD flags)
{
    if (flags == DATE_LONGDATE)
        return table.long_date;
    if (flags == DATE_YEARMONTH)
        return table.year_month;
    return table.short_date;
}

LANGID language_setting(LANGID fallback)
{
    auto text = host_setting("language_id");
    if (!text || text->empty())
        return fallback;
    char* end = nullptr;
    // Base 0 lets the prefix decide: "1031" and "0x407" give the same id, while a leading 0 alone
    // means octal.
    unsigned long value = std::strtoul(text->c_str(), &end, 0);
    // Trailing characters, 0 and values too large for 16 bits fall back to the locale's own id.
    return *end == 0 && value > 0 && value <= 0xFFFF ? static_cast<LANGID>(value) : fallback;
}

} // namespace

int GetTimeFormat(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR out, int size)
{
    const LocaleTable* table = locale_for(locale);
    if (bad_arguments(table, out, size))
        return 0;
    // Any bit outside the four known flags is refused. The known ones also apply to a picture
    // given by the caller.
    if (flags & ~(TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME value = given_or_now(time);
    if (!valid_time(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view format = picture ? std::u16string_view(picture) : table->time;
    return deliver(expand(format, PictureKind::time, *table, value, flags), out, size);
}

int GetDateFormat(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LPWSTR out, int size)
{
    const LocaleTable* table = locale_for(locale);
    if (bad_arguments(table, out, size))
        return 0;
    // The formats exclude each other, so a combination such as DATE_SHORTDATE | DATE_LONGDATE is
    // refused.
    bool one_format
        = flags == 0 || flags == DATE_SHORTDATE || flags == DATE_LONGDATE || flags == DATE_YEARMONTH;
    if (!one_format || (picture && flags != 0)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    SYSTEMTIME value = given_or_now(date);
    // Also replaces whatever weekday the caller passed, so the day name always fits the date.
    if (!complete_date(value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view format = picture ? std::u16string_view(picture) : date_picture(*table, flags);
    return deliver(expand(format, PictureKind::date, *table, value, 0), out, size);
}

LANGID GetUserDefaultLangID()
{
    return language_setting(user_locale().language);
}

LANGID GetSystemDefaultLangID()
{
    return GetUserDefaultLangID();
}

// Follows the locale setting alone; language_id changes only the language ids.
LCID GetUserDefaultLCID()
{
    return user_locale().language;
}

} // namespace platform
