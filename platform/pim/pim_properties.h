/*
 * Names the property ids that the seeding code writes: constants used directly, and a table that
 * is searched by field name. The low 16 bits of an id give its value type, as type_of reads it, so
 * an id with a changed low half is a different property to the store.
 */
#pragma once

// Property ids of contacts and appointments that the host's tools write: the device tool and
// the demo device's seed.

#include "platform/pim/pim.h"

#include <array>

namespace platform {

// The low half 0x001F is 31, CEVT_LPWSTR, so these values are texts.
inline constexpr CEPROPID PIMPR_FIRST_NAME = 0x0082001F;
inline constexpr CEPROPID PIMPR_LAST_NAME = 0x0084001F;
inline constexpr CEPROPID PIMPR_COMPANY_NAME = 0x008A001F;

// The text fields of a contact under the names the contact card shows, in field-id order.
struct ContactFieldProperty {
    const char* name;
    CEPROPID id;
};
// The ids are not in ascending order, so a lookup has to walk the table. The size must match the
// entries: a spare element would have a null name, which contact_field_id cannot compare.
inline constexpr std::array<ContactFieldProperty, 23> contact_field_properties
    = {{{"Mobile", 0x0096001F}, {"BusinessTel", 0x0097001F}, {"Business2Tel", 0x0098001F},
        {"HomeTel", 0x0099001F}, {"Home2Tel", 0x009A001F}, {"CarTel", 0x009E001F}, {"RadioTel", 0x009F001F},
        {"CompanyMainTel", 0x00A0001F}, {"AssistantTel", 0x00A1001F}, {"Email1", 0x0090001F},
        {"Email2", 0x0091001F}, {"Email3", 0x0092001F}, {"WebPage", 0x00A7001F}, {"MiddleName", 0x0083001F},
        {"Suffix", 0x0085001F}, {"NickName", 0x0086001F}, {"Department", 0x008B001F},
        {"JobTitle", 0x008C001F}, {"AssistantName", 0x008F001F}, {"BusinessFax", 0x009B001F},
        {"HomeFax", 0x009C001F}, {"PagerNumber", 0x009D001F}, {"FileAs", 0x0080001F}}};

// The low halves used below are 0x001F text, 0x000B CEVT_BOOL, 0x0013 CEVT_UI4 and 0x0040
// CEVT_FILETIME.
inline constexpr CEPROPID PIMPR_SUBJECT = 0x0020001F;
inline constexpr CEPROPID PIMPR_IS_RECURRING = 0x0022000B;
// Whole minutes, as appointment_values computes it from start and end.
inline constexpr CEPROPID PIMPR_DURATION = 0x10400013;
inline constexpr CEPROPID PIMPR_START = 0x10420040;
inline constexpr CEPROPID PIMPR_END = 0x10430040;
inline constexpr CEPROPID PIMPR_ALL_DAY_EVENT = 0x0044000B;
inline constexpr CEPROPID PIMPR_RECURRENCE_TYPE = 0x10300013;
inline constexpr CEPROPID PIMPR_PATTERN_START_DATE = 0x10310040;
inline constexpr CEPROPID PIMPR_PATTERN_END_DATE = 0x10320040;
inline constexpr CEPROPID PIMPR_PATTERN_LAST_DATE = 0x10340040;
inline constexpr CEPROPID PIMPR_NO_END_DATE = 0x1035000B;
inline constexpr CEPROPID PIMPR_OCCURRENCES = 0x10360013;
inline constexpr CEPROPID PIMPR_INTERVAL = 0x10370013;
inline constexpr CEPROPID PIMPR_DAYS_OF_WEEK_MASK = 0x10380013;
inline constexpr CEPROPID PIMPR_DAY_OF_MONTH = 0x10390013;
inline constexpr CEPROPID PIMPR_INSTANCE = 0x103A0013;
inline constexpr CEPROPID PIMPR_MONTH_OF_YEAR = 0x103C0013;

} // namespace platform
