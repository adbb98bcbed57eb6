/*
 * Turns descriptions of contacts and appointments into lists of property values, without touching
 * the store itself. Empty names and photos are left out of a contact, and an appointment gets
 * pattern values only when it recurs. Times are 100-ns counts, which local_time_count makes from
 * calendar fields.
 */
#include "platform/pim/pim_seed.h"

#include "platform/pim/pim_properties.h"
#include "platform/state/clock.h"

namespace platform {

namespace {

// 60 seconds of 10,000,000 units each.
constexpr long long units_per_minute = 600'000'000;
constexpr long long units_per_day = 24 * 60 * units_per_minute;

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Sizes are compared first, so one index is valid for both names in the loop.
bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

CEPROPID contact_field_id(std::string_view name)
{
    for (const auto& field : contact_field_properties) {
        if (same_name(name, field.name))
            return field.id;
    }
    return 0;
}

std::vector<PimValue> contact_values(const ContactSeed& contact)
{
    std::vector<PimValue> values;
    if (!contact.first_name.empty())
        values.push_back(PimValue::of_text(PIMPR_FIRST_NAME, contact.first_name));
    if (!contact.last_name.empty())
        values.push_back(PimValue::of_text(PIMPR_LAST_NAME, contact.last_name));
    if (!contact.company.empty())
        values.push_back(PimValue::of_text(PIMPR_COMPANY_NAME, contact.company));
    // These are added even when their text is empty. They come after the names, so an id repeated
    // here replaces the earlier value when the store writes the list in order.
    for (const auto& [id, text] : contact.fields)
        values.push_back(PimValue::of_text(id, text));
    if (!contact.photo.empty())
        values.push_back(PimValue::of_bytes(PIMPR_PICTURE, contact.photo));
    return values;
}

std::vector<PimValue> appointment_values(const AppointmentSeed& appointment)
{
    // The duration is in whole minutes, with any rest dropped: 54,000,000,000 units / 600,000,000
    // = 90.
    std::vector<PimValue> values = {PimValue::of_text(PIMPR_SUBJECT, appointment.subject),
        PimValue::of_number(PIMPR_START, appointment.start), PimValue::of_number(PIMPR_END, appointment.end),
        PimValue::of_number(PIMPR_DURATION, (appointment.end - appointment.start) / units_per_minute),
        PimValue::of_number(PIMPR_ALL_DAY_EVENT, appointment.all_day ? 1 : 0),
        PimValue::of_number(PIMPR_IS_RECURRING, appointment.recurrence_type ? 1 : 0)};
    if (!appointment.recurrence_type)
        return values;
    // Taking off the remainder of a day gives midnight of the start's day, because the count
    // itself begins at a midnight. For a start at 14:30 the remainder is 522,000,000,000 units.
    // The mask, day, instance and month are stored as given, whatever the recurrence type.
    values.insert(values.end(),
        {PimValue::of_number(PIMPR_RECURRENCE_TYPE, static_cast<int>(*appointment.recurrence_type)),
            PimValue::of_number(
                PIMPR_PATTERN_START_DATE, appointment.start - appointment.start % units_per_day),
            PimValue::of_number(PIMPR_INTERVAL, appointment.interval),
            PimValue::of_number(PIMPR_DAYS_OF_WEEK_MASK, appointment.weekday_mask),
            PimValue::of_number(PIMPR_DAY_OF_MONTH, appointment.day_of_month),
            PimValue::of_number(PIMPR_INSTANCE, appointment.instance),
            PimValue::of_number(PIMPR_MONTH_OF_YEAR, appointment.month_of_year),
            PimValue::of_number(PIMPR_NO_END_DATE, appointment.until ? 0 : 1)});
    // The end date, last date and count are stored only for a pattern with an end, matching the 0
    // in PIMPR_NO_END_DATE above.
    if (appointment.until) {
        values.insert(values.end(),
            {PimValue::of_number(PIMPR_PATTERN_END_DATE, *appointment.until),
                PimValue::of_number(PIMPR_PATTERN_LAST_DATE, *appointment.until),
                PimValue::of_number(PIMPR_OCCURRENCES, appointment.occurrences)});
    }
    return values;
}

std::optional<long long> local_time_count(int year, int month, int day, int hour, int minute)
{
    // Checked before the casts to WORD, which would turn a month of 65537 into 1. Days are only
    // held to 31 here; whether the month has that day is left to SystemTimeToFileTime.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59)
        return std::nullopt;
    SYSTEMTIME fields;
    fields.wYear = static_cast<WORD>(year);
    fields.wMonth = static_cast<WORD>(month);
    fields.wDay = static_cast<WORD>(day);
    fields.wHour = static_cast<WORD>(hour);
    fields.wMinute = static_cast<WORD>(minute);
    FILETIME file_time;
    if (!SystemTimeToFileTime(&fields, &file_time))
        return std::nullopt;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    return static_cast<long long>(
        (static_cast<unsigned long long>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime);
}

} // namespace platform
