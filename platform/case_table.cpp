/*
 * Maps one UTF-16 unit to its small or capital counterpart by lookup in constant tables. Units
 * below 0x80 are settled by arithmetic; others go to a short table of one-way mappings and then to
 * a binary search over runs of pairs. The runs are kept in two orders, by capital and by small
 * letter, so one search routine serves both directions. Nothing is modified at run time, so calls
 * need no lock.
 */
#include "platform/case_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace platform {

namespace {

// Capitals from first to last, every one or every other one (step), whose small letters lie
// delta code points away. Unicode 14.0's simple case mappings of the Basic Multilingual Plane
// where capital and small letter map to each other, without the dotted capital I and the
// dotless small i: they pair with i and I only in Turkish and Azeri, and here keep their case,
// so that no name merges with one of another letter.
struct CasePairs {
    char16_t first;
    // Inclusive, and itself a capital: with step 2 and delta 1, the run 0x0100 to 0x012E reaches
    // the small letter 0x012F.
    char16_t last;
    // Signed and wider than 16 bits because the distances need it: 0xA7AB lies 42319 above its
    // small letter.
    std::int32_t delta;
    // Must not be zero, since pair_run takes a remainder by it.
    std::uint8_t step;
};

// Keep the runs ascending by first and free of overlap, on the capital side and on the small side
// alike. The search examines a single run, the last one starting at or before the unit, so a
// misplaced or overlapping run would hide letters without any error.
constexpr CasePairs pairs[] = {
    {0x0041, 0x005A, 32, 1},
    {0x00C0, 0x00D6, 32, 1},
    {0x00D8, 0x00DE, 32, 1},
    {0x0100, 0x012E, 1, 2},
    {0x0132, 0x0136, 1, 2},
    {0x0139, 0x0147, 1, 2},
    {0x014A, 0x0176, 1, 2},
    {0x0178, 0x0178, -121, 1},
    {0x0179, 0x017D, 1, 2},
    {0x0181, 0x0181, 210, 1},
    {0x0182, 0x0184, 1, 2},
    {0x0186, 0x0186, 206, 1},
    {0x0187, 0x0187, 1, 1},
    {0x0189, 0x018A, 205, 1},
    {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1},
    {0x018F, 0x018F, 202, 1},
    {0x0190, 0x0190, 203, 1},
    {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 205, 1},
    {0x0194, 0x0194, 207, 1},
    {0x0196, 0x0196, 211, 1},
    {0x0197, 0x0197, 209, 1},
    {0x0198, 0x0198, 1, 1},
    {0x019C, 0x019C, 211, 1},
    {0x019D, 0x019D, 213, 1},
    {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2},
    {0x01A6, 0x01A6, 218, 1},
    {0x01A7, 0x01A7, 1, 1},
    {0x01A9, 0x01A9, 218, 1},
    {0x01AC, 0x01AC, 1, 1},
    {0x01AE, 0x01AE, 218, 1},
    {0x01AF, 0x01AF, 1, 1},
    {0x01B1, 0x01B2, 217, 1},
    {0x01B3, 0x01B5, 1, 2},
    {0x01B7, 0x01B7, 219, 1},
    {0x01B8, 0x01B8, 1, 1},
    {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1},
    {0x01C7, 0x01C7, 2, 1},
    {0x01CA, 0x01CA, 2, 1},
    {0x01CD, 0x01DB, 1, 2},
    {0x01DE, 0x01EE, 1, 2},
    {0x01F1, 0x01F1, 2, 1},
    {0x01F4, 0x01F4, 1, 1},
    {0x01F6, 0x01F6, -97, 1},
    {0x01F7, 0x01F7, -56, 1},
    {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1},
    {0x0222, 0x0232, 1, 2},
    {0x023A, 0x023A, 10795, 1},
    {0x023B, 0x023B, 1, 1},
    {0x023D, 0x023D, -163, 1},
    {0x023E, 0x023E, 10792, 1},
    {0x0241, 0x0241, 1, 1},
    {0x0243, 0x0243, -195, 1},
    {0x0244, 0x0244, 69, 1},
    {0x0245, 0x0245, 71, 1},
    {0x0246, 0x024E, 1, 2},
    {0x0370, 0x0372, 1, 2},
    {0x0376, 0x0376, 1, 1},
    {0x037F, 0x037F, 116, 1},
    {0x0386, 0x0386, 38, 1},
    {0x0388, 0x038A, 37, 1},
    {0x038C, 0x038C, 64, 1},
    {0x038E, 0x038F, 63, 1},
    {0x0391, 0x03A1, 32, 1},
    {0x03A3, 0x03AB, 32, 1},
    {0x03CF, 0x03CF, 8, 1},
    {0x03D8, 0x03EE, 1, 2},
    {0x03F7, 0x03F7, 1, 1},
    {0x03F9, 0x03F9, -7, 1},
    {0x03FA, 0x03FA, 1, 1},
    {0x03FD, 0x03FF, -130, 1},
    {0x0400, 0x040F, 80, 1},
    {0x0410, 0x042F, 32, 1},
    {0x0460, 0x0480, 1, 2},
    {0x048A, 0x04BE, 1, 2},
    {0x04C0, 0x04C0, 15, 1},
    {0x04C1, 0x04CD, 1, 2},
    {0x04D0, 0x052E, 1, 2},
    {0x0531, 0x0556, 48, 1},
    {0x10A0, 0x10C5, 7264, 1},
    {0x10C7, 0x10C7, 7264, 1},
    {0x10CD, 0x10CD, 7264, 1},
    {0x13A0, 0x13EF, 38864, 1},
    {0x13F0, 0x13F5, 8, 1},
    {0x1C90, 0x1CBA, -3008, 1},
    {0x1CBD, 0x1CBF, -3008, 1},
    {0x1E00, 0x1E94, 1, 2},
    {0x1EA0, 0x1EFE, 1, 2},
    {0x1F08, 0x1F0F, -8, 1},
    {0x1F18, 0x1F1D, -8, 1},
    {0x1F28, 0x1F2F, -8, 1},
    {0x1F38, 0x1F3F, -8, 1},
    {0x1F48, 0x1F4D, -8, 1},
    {0x1F59, 0x1F5F, -8, 2},
    {0x1F68, 0x1F6F, -8, 1},
    {0x1F88, 0x1F8F, -8, 1},
    {0x1F98, 0x1F9F, -8, 1},
    {0x1FA8, 0x1FAF, -8, 1},
    {0x1FB8, 0x1FB9, -8, 1},
    {0x1FBA, 0x1FBB, -74, 1},
    {0x1FBC, 0x1FBC, -9, 1},
    {0x1FC8, 0x1FCB, -86, 1},
    {0x1FCC, 0x1FCC, -9, 1},
    {0x1FD8, 0x1FD9, -8, 1},
    {0x1FDA, 0x1FDB, -100, 1},
    {0x1FE8, 0x1FE9, -8, 1},
    {0x1FEA, 0x1FEB, -112, 1},
    {0x1FEC, 0x1FEC, -7, 1},
    {0x1FF8, 0x1FF9, -128, 1},
    {0x1FFA, 0x1FFB, -126, 1},
    {0x1FFC, 0x1FFC, -9, 1},
    {0x2132, 0x2132, 28, 1},
    {0x2160, 0x216F, 16, 1},
    {0x2183, 0x2183, 1, 1},
    {0x24B6, 0x24CF, 26, 1},
    {0x2C00, 0x2C2F, 48, 1},
    {0x2C60, 0x2C60, 1, 1},
    {0x2C62, 0x2C62, -10743, 1},
    {0x2C63, 0x2C63, -3814, 1},
    {0x2C64, 0x2C64, -10727, 1},
    {0x2C67, 0x2C6B, 1, 2},
    {0x2C6D, 0x2C6D, -10780, 1},
    {0x2C6E, 0x2C6E, -10749, 1},
    {0x2C6F, 0x2C6F, -10783, 1},
    {0x2C70, 0x2C70, -10782, 1},
    {0x2C72, 0x2C72, 1, 1},
    {0x2C75, 0x2C75, 1, 1},
    {0x2C7E, 0x2C7F, -10815, 1},
    {0x2C80, 0x2CE2, 1, 2},
    {0x2CEB, 0x2CED, 1, 2},
    {0x2CF2, 0x2CF2, 1, 1},
    {0xA640, 0xA66C, 1, 2},
    {0xA680, 0xA69A, 1, 2},
    {0xA722, 0xA72E, 1, 2},
    {0xA732, 0xA76E, 1, 2},
    {0xA779, 0xA77B, 1, 2},
    {0xA77D, 0xA77D, -35332, 1},
    {0xA77E, 0xA786, 1, 2},
    {0xA78B, 0xA78B, 1, 1},
    {0xA78D, 0xA78D, -42280, 1},
    {0xA790, 0xA792, 1, 2},
    {0xA796, 0xA7A8, 1, 2},
    {0xA7AA, 0xA7AA, -42308, 1},
    {0xA7AB, 0xA7AB, -42319, 1},
    {0xA7AC, 0xA7AC, -42315, 1},
    {0xA7AD, 0xA7AD, -42305, 1},
    {0xA7AE, 0xA7AE, -42308, 1},
    {0xA7B0, 0xA7B0, -42258, 1},
    {0xA7B1, 0xA7B1, -42282, 1},
    {0xA7B2, 0xA7B2, -42261, 1},
    {0xA7B3, 0xA7B3, 928, 1},
    {0xA7B4, 0xA7C2, 1, 2},
    {0xA7C4, 0xA7C4, -48, 1},
    {0xA7C5, 0xA7C5, -42307, 1},
    {0xA7C6, 0xA7C6, -35384, 1},
    {0xA7C7, 0xA7C9, 1, 2},
    {0xA7D0, 0xA7D0, 1, 1},
    {0xA7D6, 0xA7D8, 1, 2},
    {0xA7F5, 0xA7F5, 1, 1},
    {0xFF21, 0xFF3A, 32, 1},
};

// Mappings that go one way only: title-case letters, signs that lower to a letter, and small
// letters whose capital lowers to another small letter (final sigma, long s, micro sign, ...).
struct OneWay {
    // The search key: each table must stay ascending by it, or one_way misses entries.
    char16_t from;
    char16_t to;
};

// The Kelvin sign 0x212A lowers to k, but k uppers to plain K, so a pair would be wrong here.
// Title-case letters such as 0x01C5 stand in both one-way tables, as they have a small and a
// capital form.
constexpr OneWay lower_only[] = {
    {0x01C5, 0x01C6},
    {0x01C8, 0x01C9},
    {0x01CB, 0x01CC},
    {0x01F2, 0x01F3},
    {0x03F4, 0x03B8},
    {0x1E9E, 0x00DF},
    {0x2126, 0x03C9},
    {0x212A, 0x006B},
    {0x212B, 0x00E5},
};

// Final sigma 0x03C2 uppers to 0x03A3, which lowers to 0x03C3, so going up and down again does not
// bring back the first unit.
constexpr OneWay upper_only[] = {
    {0x00B5, 0x039C},
    {0x017F, 0x0053},
    {0x01C5, 0x01C4},
    {0x01C8, 0x01C7},
    {0x01CB, 0x01CA},
    {0x01F2, 0x01F1},
    {0x0345, 0x0399},
    {0x03C2, 0x03A3},
    {0x03D0, 0x0392},
    {0x03D1, 0x0398},
    {0x03D5, 0x03A6},
    {0x03D6, 0x03A0},
    {0x03F0, 0x039A},
    {0x03F1, 0x03A1},
    {0x03F5, 0x0395},
    {0x1C80, 0x0412},
    {0x1C81, 0x0414},
    {0x1C82, 0x041E},
    {0x1C83, 0x0421},
    {0x1C84, 0x0422},
    {0x1C85, 0x0422},
    {0x1C86, 0x042A},
    {0x1C87, 0x0462},
    {0x1C88, 0xA64A},
    {0x1E9B, 0x1E60},
    {0x1FBE, 0x0399},
};

// The pairs in the order of their small letters, for the way from small to capital.
constexpr auto pairs_by_small = [] {
    // Built at compile time from the one list, so a run added there appears in both orders.
    std::array<CasePairs, std::size(pairs)> sorted {};
    std::copy(std::begin(pairs), std::end(pairs), sorted.begin());
    // Deltas differ in sign and size, so this order is not that of the capitals: the run at 0x0178
    // with delta -121 sorts at 0x00FF, ahead of the run whose small letters begin at 0x0101.
    std::sort(sorted.begin(), sorted.end(),
        [](const CasePairs& a, const CasePairs& b) { return a.first + a.delta < b.first + b.delta; });
    return sorted;
}();

template<typename Table> const OneWay* one_way(const Table& table, char16_t unit)
{
    const auto found = std::lower_bound(std::begin(table), std::end(table), unit,
        [](const OneWay& entry, char16_t value) { return entry.from < value; });
    // The search stops at the first entry not below the unit, which may be the end or a larger
    // key: 0x01C6 in lower_only stops at 0x01C8 and gives null. The end test has to come before
    // the dereference.
    return found != std::end(table) && found->from == unit ? found : nullptr;
}

// The pair run whose side (capitals at offset 0, small letters at offset delta) holds the unit.
template<typename Table, typename Offset>
const CasePairs* pair_run(const Table& table, char16_t unit, Offset offset)
{
    // Finds the first run that starts beyond the unit; only the run just before it can hold the
    // unit.
    const auto after = std::upper_bound(std::begin(table), std::end(table), unit,
        [&](char16_t value, const CasePairs& run) { return value < run.first + offset(run); });
    if (after == std::begin(table))
        return nullptr;
    const CasePairs& run = *std::prev(after);
    // Never negative, because the chosen run starts at or before the unit.
    const std::int32_t at = unit - (run.first + offset(run));
    // Rejects gaps after a run and letters between its steps. 0x00D7 is 23 past 0x00C0 in a run
    // that ends at 22; 0x0101 is 1 past 0x0100 with step 2, so on the capital side it has no match
    // and lower_case leaves it alone.
    return at <= run.last - run.first && at % run.step == 0 ? &run : nullptr;
}

} // namespace

char16_t lower_case(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 0x20) : unit;
    // No unit is both in a one-way table and on the searched side of a run, so the two lookups
    // cannot disagree.
    if (const OneWay* entry = one_way(lower_only, unit))
        return entry->to;
    const CasePairs* run = pair_run(pairs, unit, [](const CasePairs&) { return 0; });
    // For 0x0178 the delta of -121 gives 0x00FF; upper_case subtracts the same delta to return.
    return run ? static_cast<char16_t>(unit + run->delta) : unit;
}

char16_t upper_case(char16_t unit)
{
    // Gives the same result as the first run of the table, without a search.
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
    if (const OneWay* entry = one_way(upper_only, unit))
        return entry->to;
    // The table and the offset must match: pairs_by_small is ordered by first plus delta, and
    // searching it with offset 0 would break the binary search.
    const CasePairs* run = pair_run(pairs_by_small, unit, [](const CasePairs& r) { return r.delta; });
    // Sharp s, 0x00DF, falls in no run and stays as it is, although 0x1E9E lowers to it.
    return run ? static_cast<char16_t>(unit - run->delta) : unit;
}

} // namespace platform
