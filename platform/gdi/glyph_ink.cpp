#include "platform/gdi/glyph_ink.h"

#include "platform/gdi/font_engine.h"
#include "platform/gdi/surface.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Eight pixels in one vector register; the arithmetic stays inside 16 bits, as no channel sum
// exceeds 63 x 255 + 127.
using Lanes = std::uint16_t __attribute__((vector_size(16)));
using Bytes = std::uint8_t __attribute__((vector_size(8)));
static_assert(sizeof(Bytes) == GlyphInk::block);

Lanes splat(int value)
{
    const auto v = static_cast<std::uint16_t>(value);
    return Lanes {v, v, v, v, v, v, v, v};
}

// n / 255 rounded down, exact for every n below 65280.
Lanes divide_by_255(Lanes n)
{
    return (n + 1 + (n >> 8)) >> 8;
}

Lanes select(Lanes mask, Lanes yes, Lanes no)
{
    return (mask & yes) | (~mask & no);
}

// The constant lanes of one colour, made once for all the rows of a glyph.
struct InkLanes {
    explicit InkLanes(std::uint16_t colour)
        : red(splat(colour >> 11))
        , green(splat((colour >> 5) & 0x3F))
        , blue(splat(colour & 0x1F))
        , colour(splat(colour))
    {
    }

    Lanes red;
    Lanes green;
    Lanes blue;
    Lanes colour;
    Lanes key = splat(key_colour);
};

[[gnu::always_inline]] inline void blend_block(std::uint16_t* row, Bytes bytes, const InkLanes& ink)
{
    Lanes d;
    std::memcpy(&d, row, sizeof d);
    const Lanes a = __builtin_convertvector(bytes, Lanes);
    const Lanes rest = splat(255) - a;
    const Lanes r = divide_by_255((d >> 11) * rest + ink.red * a + 127);
    const Lanes g = divide_by_255(((d >> 5) & 0x3F) * rest + ink.green * a + 127);
    const Lanes b = divide_by_255((d & 0x1F) * rest + ink.blue * a + 127);
    const Lanes mixed = (r << 11) | (g << 5) | b;
    const Lanes over_key = select(reinterpret_cast<Lanes>(a > 127), ink.colour, ink.key);
    const Lanes out = select(reinterpret_cast<Lanes>(d == ink.key), over_key, mixed);
    std::memcpy(row, &out, sizeof out);
}

Bytes coverage_block(const std::uint8_t* coverage)
{
    Bytes bytes;
    std::memcpy(&bytes, coverage, sizeof bytes);
    return bytes;
}

bool any_coverage(Bytes bytes)
{
    std::uint64_t any = 0;
    std::memcpy(&any, &bytes, sizeof any);
    return any != 0;
}

// The first n lanes of a block kept, the rest cleared.
Bytes first_lanes(int n)
{
    const std::uint64_t keep = n >= GlyphInk::block ? ~std::uint64_t {0} : (std::uint64_t {1} << (8 * n)) - 1;
    Bytes bytes;
    std::memcpy(&bytes, &keep, sizeof bytes);
    return bytes;
}

[[gnu::always_inline]] inline void blend_span(const GlyphInk& ink, const InkLanes& lanes, std::uint16_t* row,
    const std::uint8_t* coverage, int count, int wide_end)
{
    int x = 0;
    for (; x + GlyphInk::block <= count; x += GlyphInk::block) {
        // No coverage leaves every pixel as it is; most blocks of a glyph's box have none.
        const Bytes bytes = coverage_block(coverage + x);
        if (any_coverage(bytes))
            blend_block(row + x, bytes, lanes);
    }
    if (x >= count)
        return;
    if (x + GlyphInk::block <= wide_end) {
        // The last pixels blend as a whole block in place: the lanes past them take no coverage,
        // which gives every pixel back as it was.
        const Bytes bytes = coverage_block(coverage + x) & first_lanes(count - x);
        if (any_coverage(bytes))
            blend_block(row + x, bytes, lanes);
        return;
    }
    for (; x < count; ++x)
        row[x] = ink.blend(row[x], coverage[x]);
}

} // namespace

GlyphInk::GlyphInk(COLORREF c)
    : red(static_cast<int>(c & 0xFF) >> 3)
    , green(static_cast<int>((c >> 8) & 0xFF) >> 2)
    , blue(static_cast<int>((c >> 16) & 0xFF) >> 3)
    , pixel(static_cast<std::uint16_t>((red << 11) | (green << 5) | blue))
{
}

void GlyphInk::blend_row(std::uint16_t* row, const std::uint8_t* coverage, int count, int wide_end) const
{
    blend_span(*this, InkLanes(pixel), row, coverage, count, wide_end);
}

void GlyphInk::glyph(Surface& surface, const RECT& clip, const Glyph& g, int pen_x, int baseline) const
{
    const int x0 = pen_x + g.left;
    const int y0 = baseline - g.top;
    const int left = std::max<int>(x0, clip.left), right = std::min<int>(x0 + g.width, clip.right);
    const int top = std::max<int>(y0, clip.top), bottom = std::min<int>(y0 + g.rows, clip.bottom);
    if (left >= right)
        return;
    // The last block of a row may run on past the clip, to the surface's edge, rewriting the
    // pixels there as they are; the glyph's coverage is readable a block past any pixel.
    const int wide_end = surface.width() - left;
    const InkLanes lanes(pixel);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* cover = g.coverage.data() + static_cast<std::ptrdiff_t>(y - y0) * g.pitch;
        blend_span(*this, lanes, surface.row(y) + left, cover + (left - x0), right - left, wide_end);
    }
}

} // namespace platform
