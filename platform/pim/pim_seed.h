#pragma once

// Contacts and appointments described as the device tool takes them, turned into the values
// the PIM store keeps: what the device tool and the demo device's seed add.

#include "platform/pim/pim_store.h"
#include "platform/pim/recurrence_type.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ContactSeed {
    std::u16string first_name;
    std::u16string last_name;
    std::u16string company;
    // Property ids of contact_field_properties (pim_properties.h) and their texts.
    std::vector<std::pair<CEPROPID, std::u16string>> fields;
    // A PNG or JPEG file's bytes; none when empty.
    std::vector<BYTE> photo;
};

struct AppointmentSeed {
    std::u16string subject;
    // Local times as 100-ns counts since 1601 (FILETIME); the end is not before the start.
    long long start = 0;
    long long end = 0;
    bool all_day = false;

    // A recurring appointment of this kind; the pattern runs from the start's day.
    std::optional<RecurrenceType> recurrence_type;
    int interval = 1;
    // Bit i for weekday i, 0 = Sunday.
    int weekday_mask = 0;
    int day_of_month = 0;
    // 1 to 4, or 5 for the last.
    int instance = 0;
    int month_of_year = 0;
    // No occurrence starts after it; none for a pattern without end.
    std::optional<long long> until;
    // Kept with `until`: a pattern with an end needs a non-zero count.
    int occurrences = 1;
};

// The field's property id by the name the contact card shows ("Mobile", "Email1", ...),
// compared without case; 0 for a name that is no field.
CEPROPID contact_field_id(std::string_view name);

std::vector<PimValue> contact_values(const ContactSeed& contact);
std::vector<PimValue> appointment_values(const AppointmentSeed& appointment);

// Local time fields as a 100-ns count since 1601; none for fields out of range.
std::optional<long long> local_time_count(int year, int month, int day, int hour = 0, int minute = 0);

} // namespace platform
