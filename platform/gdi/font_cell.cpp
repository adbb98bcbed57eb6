#include "platform/gdi/font_cell.h"

#include "platform/gdi/font_engine.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstdint>

namespace platform {

namespace {

constexpr long long largest_em = 1024;

// A face's cell in design units: the Windows ascent and descent of its OS/2 table, else those
// of its horizontal header, else what FreeType chose. FreeType prefers the typographic values
// of a face that asks for them, which leave the marks of capitals outside the cell.
struct DesignCell {
    long long ascent = 0;
    long long descent = 0;

    long long height() const { return ascent + descent; }
};

DesignCell design_cell(FT_Face face)
{
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        const DesignCell cell {os2->usWinAscent, os2->usWinDescent};
        if (cell.height() > 0)
            return cell;
    }
    if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        const DesignCell cell {hhea->Ascender, -static_cast<long long>(hhea->Descender)};
        if (cell.ascent >= 0 && cell.descent >= 0 && cell.height() > 0)
            return cell;
    }
    return {face->ascender, -static_cast<long long>(face->descender)};
}

// value x numerator / denominator, to the nearest whole number.
long long scaled(long long value, long long numerator, long long denominator)
{
    return (value * numerator + denominator / 2) / denominator;
}

constexpr std::size_t letter_count = 125;

constexpr auto letters = [] {
    std::array<char32_t, letter_count> out {};
    std::size_t n = 0;
    const auto add = [&](char32_t first, char32_t last) {
        for (char32_t c = first; c <= last; ++c)
            out[n++] = c;
    };
    add(U'A', U'Z');
    add(U'a', U'z');
    // Feminine and masculine ordinals, micro sign; then Latin-1 without the multiplication and
    // division signs; then the letters that Windows-1252 adds at 0x80 to 0x9F.
    for (char32_t c : {0xAA, 0xB5, 0xBA})
        add(c, c);
    add(0xC0, 0xD6);
    add(0xD8, 0xF6);
    add(0xF8, 0xFF);
    for (char32_t c : {0x152, 0x153, 0x160, 0x161, 0x178, 0x17D, 0x17E, 0x192})
        add(c, c);
    if (n != letter_count)
        throw "the letters must fill the table";
    return out;
}();

} // namespace

void FontCell::hold(const Glyph& glyph)
{
    int first = glyph.rows, last = -1;
    for (int y = 0; y < glyph.rows; ++y) {
        const auto row = glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.pitch;
        if (std::any_of(row, row + glyph.width, [](std::uint8_t c) { return c != 0; })) {
            first = std::min(first, y);
            last = y;
        }
    }
    if (last < 0)
        return;
    ascent = std::max(ascent, glyph.top - first);
    descent = std::max(descent, last + 1 - glyph.top);
}

FontCell device_cell(FT_Face face, LONG height)
{
    const DesignCell design = design_cell(face);
    const long long upem = std::max<long long>(face->units_per_EM, 1);
    const long long whole = std::max<long long>(design.height(), 1);
    FontCell cell;
    if (height > 0 && scaled(height, upem, whole) <= largest_em) {
        cell.em = static_cast<int>(std::max(scaled(height, upem, whole), 1LL));
        cell.ascent = static_cast<int>(scaled(design.ascent, height, whole));
        cell.descent = static_cast<int>(height - cell.ascent);
        return cell;
    }
    if (height != 0)
        cell.em = static_cast<int>(
            height < 0 ? std::min(-static_cast<long long>(height), largest_em) : largest_em);
    cell.ascent = static_cast<int>(scaled(design.ascent, cell.em, upem));
    cell.descent = static_cast<int>(scaled(design.descent, cell.em, upem));
    return cell;
}

std::span<const char32_t> western_letters()
{
    return letters;
}

} // namespace platform
