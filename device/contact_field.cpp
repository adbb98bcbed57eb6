/*
 * Maps contact field ids to their names and to the coarse category stored beside them.
 */
#include "device/contact_field.h"

#include <array>

namespace device {

namespace {

// Indexed by field id, so the order must match the ids, with "Unknown" last at 23.
constexpr std::array<const char16_t*, ContactField::unknown_field + 1> field_names
    = {u"Mobile", u"BusinessTel", u"Business2Tel", u"HomeTel", u"Home2Tel", u"CarTel", u"RadioTel",
        u"CompanyMainTel", u"AssistantTel", u"Email1", u"Email2", u"Email3", u"WebPage", u"MiddleName",
        u"Suffix", u"NickName", u"Department", u"JobTitle", u"AssistantName", u"BusinessFax", u"HomeFax",
        u"PagerNumber", u"FileAs", u"Unknown"};

} // namespace

std::u16string ContactField::name() const
{
    if (field < 0 || field > unknown_field)
        return field_names[unknown_field];
    return field_names[static_cast<std::size_t>(field)];
}

void ContactField::set_id(int id)
{
    field = id;
    category = category_of(id);
}

int ContactField::category_of(int id)
{
    // Ids 0 to 8 are the telephone entries of the table; 9, "Email1", already falls into category
    // 1.
    if (id >= 0 && id <= 8)
        return 0;
    if (id >= 9 && id <= 11)
        return 1;
    if (id == 12)
        return 2;
    return 4;
}

} // namespace device
