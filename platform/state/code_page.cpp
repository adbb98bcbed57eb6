/*
 * Narrows UTF-16 text to Windows-1252, one byte for each unit or composed pair. The bytes are
 * gathered in a string first, and the destination is written only once the whole text has been
 * converted and is known to fit. A failed call therefore leaves the destination untouched, and a
 * size query meets the same translation errors as the real call.
 */
#include "platform/state/code_page.h"

#include "platform/fail_switch.h"

#include <array>
#include <optional>
#include <string>

namespace platform {

namespace {

// The units that Windows-1252 places at 0x80 to 0x9F; 0 marks the five unused bytes, which
// map to the control units of the same value as Windows does.
constexpr std::array<char16_t, 32> high_controls = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

// Units below 0x80 and from 0xA0 to 0xFF are their own byte; the rest are searched for in the
// table, whose index is the byte's distance from 0x80. So 0x20AC gives 0x80 and 0x81 gives 0x81,
// but the unit 0x80 gives nothing, since its place is taken by 0x20AC.
std::optional<char> to_1252(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    for (std::size_t i = 0; i < high_controls.size(); ++i) {
        char16_t mapped = high_controls[i] ? high_controls[i] : static_cast<char16_t>(0x80 + i);
        if (mapped == unit)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

struct Composite {
    char16_t base;
    char16_t mark;
    char16_t result;
};

// The base-and-accent pairs whose precomposed form the code page holds.
constexpr Composite composites[] = {
    {u'A', 0x300, 0xC0},
    {u'E', 0x300, 0xC8},
    {u'I', 0x300, 0xCC},
    {u'O', 0x300, 0xD2},
    {u'U', 0x300, 0xD9},
    {u'a', 0x300, 0xE0},
    {u'e', 0x300, 0xE8},
    {u'i', 0x300, 0xEC},
    {u'o', 0x300, 0xF2},
    {u'u', 0x300, 0xF9},
    {u'A', 0x301, 0xC1},
    {u'E', 0x301, 0xC9},
    {u'I', 0x301, 0xCD},
    {u'O', 0x301, 0xD3},
    {u'U', 0x301, 0xDA},
    {u'Y', 0x301, 0xDD},
    {u'a', 0x301, 0xE1},
    {u'e', 0x301, 0xE9},
    {u'i', 0x301, 0xED},
    {u'o', 0x301, 0xF3},
    {u'u', 0x301, 0xFA},
    {u'y', 0x301, 0xFD},
    {u'A', 0x302, 0xC2},
    {u'E', 0x302, 0xCA},
    {u'I', 0x302, 0xCE},
    {u'O', 0x302, 0xD4},
    {u'U', 0x302, 0xDB},
    {u'a', 0x302, 0xE2},
    {u'e', 0x302, 0xEA},
    {u'i', 0x302, 0xEE},
    {u'o', 0x302, 0xF4},
    {u'u', 0x302, 0xFB},
    {u'A', 0x303, 0xC3},
    {u'N', 0x303, 0xD1},
    {u'O', 0x303, 0xD5},
    {u'a', 0x303, 0xE3},
    {u'n', 0x303, 0xF1},
    {u'o', 0x303, 0xF5},
    {u'A', 0x308, 0xC4},
    {u'E', 0x308, 0xCB},
    {u'I', 0x308, 0xCF},
    {u'O', 0x308, 0xD6},
    {u'U', 0x308, 0xDC},
    {u'Y', 0x308, 0x178},
    {u'a', 0x308, 0xE4},
    {u'e', 0x308, 0xEB},
    {u'i', 0x308, 0xEF},
    {u'o', 0x308, 0xF6},
    {u'u', 0x308, 0xFC},
    {u'y', 0x308, 0xFF},
    {u'A', 0x30A, 0xC5},
    {u'a', 0x30A, 0xE5},
    {u'C', 0x327, 0xC7},
    {u'c', 0x327, 0xE7},
    {u'S', 0x30C, 0x160},
    {u's', 0x30C, 0x161},
    {u'Z', 0x30C, 0x17D},
    {u'z', 0x30C, 0x17E},
};

// The result is a UTF-16 unit and not yet a byte: 'Y' with 0x308 gives 0x178, which to_1252 then
// turns into 0x9F.
std::optional<char16_t> compose(char16_t base, char16_t mark)
{
    for (const auto& c : composites) {
        if (c.base == base && c.mark == mark)
            return c.result;
    }
    return std::nullopt;
}

} // namespace

UINT GetACP()
{
    return CP_WINDOWS_1252;
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int count, char* destination, int size,
    const char* default_char, BOOL* used_default)
{
    // A count of 0 is an error, not an empty conversion. A null destination is accepted only
    // together with size 0.
    if ((code_page != CP_ACP && code_page != CP_WINDOWS_1252) || source == nullptr || count == 0 || size < 0
        || (size > 0 && destination == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (should_fail("WideCharToMultiByte")) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    std::size_t units = 0;
    if (count < 0) {
        while (source[units] != 0)
            ++units;
        // The terminator is converted like any other unit, so "ab" with count -1 yields 3 bytes.
        // With an explicit count no terminator is added.
        ++units;
    } else {
        units = static_cast<std::size_t>(count);
    }
    // Cleared before the loop, which only ever raises it; the failures above leave it as the
    // caller had it.
    if (used_default)
        *used_default = FALSE;
    std::string bytes;
    for (std::size_t i = 0; i < units; ++i) {
        char16_t unit = source[i];
        // The bound keeps the look-ahead inside the counted units. 'e' followed by 0x301 becomes
        // 0xE9, and the extra step skips the accent. A pair that is not in the table stays two
        // units, and the accent then has to find a byte of its own.
        if ((flags & WC_COMPOSITECHECK) && i + 1 < units) {
            if (auto composed = compose(unit, source[i + 1])) {
                unit = *composed;
                ++i;
            }
        }
        if (auto byte = to_1252(unit)) {
            bytes.push_back(*byte);
        } else if (default_char) {
            bytes.push_back(*default_char);
            if (used_default)
                *used_default = TRUE;
        } else {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    }
    if (size == 0)
        return static_cast<int>(bytes.size());
    // Too small a buffer gets nothing at all, not a shortened text.
    if (bytes.size() > static_cast<std::size_t>(size)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    bytes.copy(destination, bytes.size());
    return static_cast<int>(bytes.size());
}

} // namespace platform
