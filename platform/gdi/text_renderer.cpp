/*
 * Lays out and draws a single line of text by walking its code points and adding up whole glyph
 * advances. draw_line first settles the text (prefixes removed, then shortened), measures it, and
 * either reports the size or places it in the rectangle and paints background, glyphs and
 * underlines in that order. Painting goes through Ink, which limits each write to a clip box and
 * mixes in RGB565. The clip box must lie inside the surface, since the pixel loops make no other
 * bounds check.
 */
#include "platform/gdi/text_renderer.h"

#include <algorithm>
#include <string>

namespace platform {

namespace {

constexpr char16_t ellipsis_text[] = u"...";

struct Line {
    std::u16string text;
    // Index in text of the unit the prefix marks, -1 for none.
    int marked = -1;
};

// Removes the prefix character and remembers what it marked: "&File" becomes "File" with marked 0,
// and "A&&B" becomes "A&B" with no mark. With several marks the last one wins, and a lone '&' at
// the end is dropped.
Line strip_prefixes(const char16_t* text, int count)
{
    Line line;
    line.text.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (text[i] == u'&') {
            if (i + 1 >= count)
                break;
            ++i;
            // Taken before the unit is appended, so the index refers to the stripped text.
            if (text[i] != u'&')
                line.marked = static_cast<int>(line.text.size());
        }
        line.text.push_back(text[i]);
    }
    return line;
}

int width_of(FaceInstance& face, std::u16string_view text)
{
    return measure_units(face, text.data(), static_cast<int>(text.size()), nullptr);
}

// Cuts the text so that it and the three dots fit the width.
void add_ellipsis(FaceInstance& face, Line& line, int width)
{
    if (width_of(face, line.text) <= width)
        return;
    const int dots = width_of(face, ellipsis_text);
    std::u16string& text = line.text;
    int keep = 0, used = 0;
    // Keeps leading glyphs while they and the dots still fit. With advances of 10, dots of 9 and a
    // width of 50, four glyphs stay (40 + 9), as a fifth would need 59. When not even the dots
    // fit, keep stays 0 and the text becomes the dots alone.
    for (int i = 0, units = 1; i < static_cast<int>(text.size()); i += units) {
        const int advance
            = face.glyph(code_point_at(text.data(), static_cast<int>(text.size()), i, units)).advance;
        if (used + advance + dots > width)
            break;
        used += advance;
        keep = i + units;
    }
    text.resize(static_cast<std::size_t>(keep));
    text += ellipsis_text;
    // The marked unit was cut off; keeping its index could underline one of the dots.
    if (line.marked >= keep)
        line.marked = -1;
}

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Boxes that do not overlap give a result whose left is not below its right, or top not below its
// bottom, which the drawing loops treat as empty.
Box intersect(Box a, Box b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom)};
}

struct Ink {
    Surface& surface;
    Box clip;
    std::uint16_t colour = 0;
    int red = 0;
    int green = 0;
    int blue = 0;

    // A COLORREF holds red in its low byte, the reverse of RGB565, so the channels are taken apart
    // and cut to 5, 6 and 5 bits: 0x0000FF gives red 31 and colour 0xF800.
    Ink(Surface& surface, Box clip, COLORREF c)
        : surface(surface)
        , clip(clip)
        , red(static_cast<int>(c & 0xFF) >> 3)
        , green(static_cast<int>((c >> 8) & 0xFF) >> 2)
        , blue(static_cast<int>((c >> 16) & 0xFF) >> 3)
    {
        colour = static_cast<std::uint16_t>((red << 11) | (green << 5) | blue);
    }

    // Coverage a of 0..255 over one pixel. Over the key a pixel is drawn solid or left alone.
    std::uint16_t blend(std::uint16_t d, int a) const
    {
        // A mix with the key would be neither the key nor the text colour and would show as a
        // fringe, so coverage is cut at half instead.
        if (d == key_colour)
            return a >= 128 ? colour : d;
        if (a == 255)
            return colour;
        const int dr = d >> 11, dg = (d >> 5) & 0x3F, db = d & 0x1F;
        // Adding 127 rounds to nearest: red 31 over 0 at coverage 128 gives 4095 / 255 = 16, where
        // plain division would give 15.
        const int r = (dr * (255 - a) + red * a + 127) / 255;
        const int g = (dg * (255 - a) + green * a + 127) / 255;
        const int b = (db * (255 - a) + blue * a + 127) / 255;
        return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
    }

    void glyph(const Glyph& g, int pen_x, int baseline) const
    {
        const int x0 = pen_x + g.left;
        const int y0 = baseline - g.top;
        // Only the loop bounds are clipped. Coverage is still indexed from the unclipped x0 and
        // y0, so a glyph cut at the left or top shows its remaining part in the right place.
        const int left = std::max(x0, clip.left), right = std::min(x0 + g.width, clip.right);
        const int top = std::max(y0, clip.top), bottom = std::min(y0 + g.rows, clip.bottom);
        for (int y = top; y < bottom; ++y) {
            std::uint16_t* row = surface.row(y);
            const std::uint8_t* cover = g.coverage.data() + static_cast<std::ptrdiff_t>(y - y0) * g.width;
            for (int x = left; x < right; ++x)
                if (const int a = cover[x - x0])
                    row[x] = blend(row[x], a);
        }
    }

    void bar(Box box) const
    {
        box = intersect(box, clip);
        for (int y = box.top; y < box.bottom; ++y) {
            std::uint16_t* row = surface.row(y);
            for (int x = box.left; x < box.right; ++x)
                row[x] = blend(row[x], 255);
        }
    }
};

} // namespace

// When given, extents must have room for count entries.
int measure_units(FaceInstance& face, const char16_t* text, int count, int* extents)
{
    int width = 0;
    for (int i = 0, units = 1; i < count; i += units) {
        width += face.glyph(code_point_at(text, count, i, units)).advance;
        if (extents) {
            extents[i] = width;
            if (units == 2)
                extents[i + 1] = width;
        }
    }
    return width;
}

// Stops at the first glyph that overruns: advances of 10 with a max_extent of 25 give 2. A
// surrogate pair counts as two units and is never split.
int count_fitting(FaceInstance& face, const char16_t* text, int count, int max_extent)
{
    int width = 0, fit = 0;
    for (int i = 0, units = 1; i < count; i += units) {
        width += face.glyph(code_point_at(text, count, i, units)).advance;
        if (width > max_extent)
            break;
        fit = i + units;
    }
    return fit;
}

int draw_line(
    DeviceContext& context, FaceInstance& face, const char16_t* text, int count, RECT& rect, UINT format)
{
    Line line = (format & DT_NOPREFIX) ? Line {std::u16string(text, static_cast<std::size_t>(count)), -1}
                                       : strip_prefixes(text, count);
    const int box_width = rect.right - rect.left;
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
        add_ellipsis(face, line, box_width);

    const int text_width = width_of(face, line.text);
    const int text_height = face.height();
    // The size is that of the text after stripping and shortening; left and top stay as given.
    if (format & DT_CALCRECT) {
        rect.right = rect.left + text_width;
        rect.bottom = rect.top + text_height;
        return text_height;
    }
    if (!context.target)
        return text_height;

    int x = rect.left;
    // Text wider than the box gets a negative offset and overhangs both sides equally: 100 in a
    // box of 40 starts 30 to the left.
    if (format & DT_CENTER)
        x += (box_width - text_width) / 2;
    else if (format & DT_RIGHT)
        x = rect.right - text_width;
    int y = rect.top;
    if (format & DT_VCENTER)
        y += (rect.bottom - rect.top - text_height) / 2;
    else if (format & DT_BOTTOM)
        y = rect.bottom - text_height;

    Surface& surface = *context.target;
    // Starting from the whole surface keeps DT_NOCLIP from writing outside the pixels.
    Box clip {0, 0, surface.width(), surface.height()};
    if (!(format & DT_NOCLIP))
        clip = intersect(clip, {rect.left, rect.top, rect.right, rect.bottom});
    if (clip.left >= clip.right || clip.top >= clip.bottom)
        return text_height;

    // Fills just the cell of the text, not the whole rectangle, and must come before the glyphs so
    // that their edges blend with it.
    if (context.background_mode == OPAQUE)
        Ink(surface, clip, context.background_colour).bar({x, y, x + text_width, y + text_height});

    const Ink ink(surface, clip, context.text_colour);
    const int baseline = y + face.ascent();
    const auto& units = line.text;
    int pen = x;
    for (int i = 0, n = 1; i < static_cast<int>(units.size()); i += n) {
        const Glyph& g = face.glyph(code_point_at(units.data(), static_cast<int>(units.size()), i, n));
        ink.glyph(g, pen, baseline);
        // The mark is one row high, directly below the baseline, and as wide as the glyph's
        // advance.
        if (i == line.marked)
            ink.bar({pen, baseline + 1, pen + g.advance, baseline + 2});
        pen += g.advance;
    }
    if (face.underline()) {
        const int top = baseline + face.underline_offset();
        ink.bar({x, top, x + text_width, top + face.underline_thickness()});
    }
    return text_height;
}

} // namespace platform
