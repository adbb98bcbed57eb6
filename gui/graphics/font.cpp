#include "gui/graphics/font.h"

#include "gui/graphics/diagnostics.h"
#include "platform/never_destroyed.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <string>

namespace gui {

namespace {

bool is_blank(char16_t unit)
{
    return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\v' || unit == u'\f';
}

// One integer after optional blanks, with an optional sign; values beyond an int saturate.
bool read_number(std::u16string_view text, std::size_t& at, int& out)
{
    while (at < text.size() && is_blank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    const std::size_t digits = at;
    long long value = 0;
    // Capping after each digit keeps the sum from overflowing however many digits follow. The cap
    // is INT_MAX + 1 so that -2147483648 is still read exactly, while the same digits without a
    // sign are clamped to INT_MAX below.
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = std::min<long long>(value * 10 + (text[at] - u'0'), static_cast<long long>(INT_MAX) + 1);
    // Without a digit out is untouched, though at has already moved past blanks and a sign.
    if (at == digits)
        return false;
    value = negative ? -value : value;
    out = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    return true;
}

// Pixel heights of the small point sizes, as the device's font table gives them.
constexpr std::array<int, 20> small_heights {
    0, 1, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15, 16, 18, 19, 20, 21, 23, 24, 25};

std::string seconds_text(double seconds)
{
    return std::to_string(seconds);
}

const Font& empty_font()
{
    static platform::NeverDestroyed<Font> font(FontDesc(u"Empty", 0, 1));
    return *font;
}

} // namespace

// Expects size, bold, italic, underline and face in this order: "12 1 0 0 Sans Serif" gives size
// 12, bold, and the face "Sans Serif". The face takes the whole rest, inner and trailing blanks
// included. On false the fields read so far are already overwritten.
bool FontDesc::parse(std::u16string_view text)
{
    std::size_t at = 0;
    int bold_value = 0, italic_value = 0, underline_value = 0;
    if (!read_number(text, at, size) || !read_number(text, at, bold_value))
        return false;
    bold = bold_value != 0;
    if (!read_number(text, at, italic_value))
        return false;
    italic = italic_value != 0;
    if (!read_number(text, at, underline_value))
        return false;
    underline = underline_value != 0;
    while (at < text.size() && is_blank(text[at]))
        ++at;
    face.assign(text.substr(at));
    return true;
}

int logical_font_height(int size, int multiplier)
{
    // Products from 0 to 19 come from the table, others from the 96 / 72 scale: 10 gives -14 and
    // 24 gives -32. To GDI a negative height means the height of the characters without internal
    // leading.
    const long long h = static_cast<long long>(size) * multiplier;
    if (h >= 0 && h < static_cast<long long>(small_heights.size()))
        return -small_heights[static_cast<std::size_t>(h)];
    return static_cast<int>(std::clamp<long long>((-h * 96) / 72, INT_MIN, INT_MAX));
}

FontRep::FontRep(const FontDesc& desc)
    : description(desc)
{
    if (description.size == 0)
        return;
    const auto started = std::chrono::steady_clock::now();
    platform::LOGFONTW logical;
    logical.lfHeight = logical_font_height(description.size, description.multiplier);
    logical.lfWeight = description.bold ? platform::FW_BOLD : platform::FW_NORMAL;
    logical.lfItalic = description.italic;
    logical.lfUnderline = description.underline;
    logical.lfCharSet = platform::DEFAULT_CHARSET;
    logical.lfQuality = platform::CLEARTYPE_QUALITY;
    // Longer names are cut to leave one unit of lfFaceName for the terminator.
    const std::size_t face_units = std::min<std::size_t>(description.face.size(), platform::LF_FACESIZE - 1);
    std::copy_n(description.face.begin(), face_units, logical.lfFaceName);
    gdi_font = platform::CreateFontIndirect(&logical);
    // A failed creation is only logged, and construction goes on to read_metrics.
    if (!gdi_font)
        diagnostics::log("ERROR: FontRep::FontRep() Failed to create font\n");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    diagnostics::log("Creating font: {");
    diagnostics::log(description.face);
    diagnostics::log("} elapsed=" + seconds_text(elapsed.count()) + "\n");
    read_metrics();
}

void FontRep::read_metrics()
{
    platform::HDC dc = platform::GetDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(dc, gdi_font);
    platform::TEXTMETRICW metrics;
    if (platform::GetTextMetrics(dc, &metrics)) {
        font_descent = metrics.tmDescent;
        font_height = metrics.tmHeight;
        font_internal_leading = metrics.tmInternalLeading;
    } else {
        diagnostics::log("GetTextMetrics failed: {");
        diagnostics::log(description.face);
        diagnostics::log("}\n");
    }
    // The previous object goes back before the DC is released, so that the font is not left
    // selected when the destructor deletes it.
    if (old)
        platform::SelectObject(dc, old);
    platform::ReleaseDC(nullptr, dc);
}

FontRep::~FontRep()
{
    if (gdi_font)
        platform::DeleteObject(gdi_font);
}

Font::Font()
    : font_rep(empty_font().font_rep)
{
}

Font::Font(const FontDesc& desc)
    : font_rep(std::make_shared<const FontRep>(desc))
{
}

Pair Font::measure(std::u16string_view text, int max_width, std::vector<int>* extents) const
{
    const int count = static_cast<int>(text.size());
    int* units = nullptr;
    // Empty text leaves extents as it was. Otherwise it gets one cumulative width per character,
    // the form word_wrap expects.
    if (extents && count > 0) {
        extents->resize(text.size());
        units = extents->data();
    }
    platform::HDC dc = platform::GetDC(nullptr);
    platform::HGDIOBJ old = platform::SelectObject(dc, handle());
    int fit = 0;
    platform::SIZE size;
    // A max_width of -1 means no limit, which GDI is told by a null fit pointer. The fit count is
    // not used: the width returned is that of the whole text.
    platform::GetTextExtentExPoint(
        dc, text.data(), count, max_width, max_width != -1 ? &fit : nullptr, units, &size);
    if (old)
        platform::SelectObject(dc, old);
    platform::ReleaseDC(nullptr, dc);
    return {size.cx, height()};
}

} // namespace gui
