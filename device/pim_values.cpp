/*
 * Reads property records by position, where record i must answer the i-th id asked for. The
 * constructor fixes how many records may be touched, present() checks each index against that
 * count, and the typed reads then test the record's type before using a member of its union. A
 * missing or mistyped value comes back as nullopt.
 */
#include "device/pim_values.h"

#include <cstring>

namespace device {

using namespace platform;

// Both arrays are borrowed and must outlive this object.
PimValues::PimValues(const CEPROPVAL* values, ULONG size, const CEPROPID* ids, int count)
    : values(values)
    , begin(reinterpret_cast<const BYTE*>(values))
    , end(reinterpret_cast<const BYTE*>(values) + (values ? size : 0))
    , ids(ids)
{
    // Only the records that lie whole inside the block are read.
    std::size_t whole = values ? size / sizeof(CEPROPVAL) : 0;
    // A block of two and a half records with five ids asked for gives 2.
    value_count
        = count < 0 ? 0 : static_cast<int>(std::min<std::size_t>(whole, static_cast<std::size_t>(count)));
}

bool PimValues::present(int i) const
{
    if (i < 0 || i >= value_count)
        return false;
    const CEPROPVAL& value = values[i];
    return value.propid == ids[i] && !(value.wFlags & CEDB_PROPNOTFOUND);
}

std::optional<std::u16string> PimValues::text(int i) const
{
    if (!present(i) || type_of(values[i].propid) != CEVT_LPWSTR)
        return std::nullopt;
    const auto* at = reinterpret_cast<const BYTE*>(values[i].val.lpwstr);
    // The pointer comes from the record itself, so it must fall inside the block, a whole number
    // of characters from its start.
    if (at < begin || at >= end || (at - begin) % sizeof(char16_t) != 0)
        return std::nullopt;
    std::u16string out;
    for (; at + sizeof(char16_t) <= end; at += sizeof(char16_t)) {
        char16_t unit = 0;
        std::memcpy(&unit, at, sizeof unit);
        if (unit == 0)
            return out;
        out.push_back(unit);
    }
    // No terminator inside the block.
    return std::nullopt;
}

std::optional<long long> PimValues::number(int i) const
{
    if (!present(i))
        return std::nullopt;
    const CEPROPVAL& value = values[i];
    switch (type_of(value.propid)) {
    case CEVT_I2:
        return value.val.iVal;
    case CEVT_UI2:
        return value.val.uiVal;
    case CEVT_I4:
        return value.val.lVal;
    case CEVT_UI4:
    case CEVT_PIM_OID:
        return value.val.ulVal;
    case CEVT_BOOL:
        return value.val.boolVal != 0 ? 1 : 0;
    default:
        return std::nullopt;
    }
}

std::optional<foundation::DateTime> PimValues::time(int i) const
{
    if (!present(i) || type_of(values[i].propid) != CEVT_FILETIME)
        return std::nullopt;
    SYSTEMTIME fields;
    // A time that cannot be converted still counts as present: the answer is a default DateTime,
    // not nullopt.
    if (!FileTimeToSystemTime(&values[i].val.filetime, &fields))
        return foundation::DateTime();
    return foundation::DateTime::from_systemtime(fields);
}

} // namespace device
