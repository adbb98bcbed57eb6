#pragma once

// The colour of a line of text laid over 16-bit pixels through a glyph's coverage.

#include "platform/gdi/gdi.h"

#include <cstdint>
#include <vector>

namespace platform {

struct Glyph;
class Surface;

// The vector units glyphs are blended with. The plain build is the reference, written once in
// portable vectors; the others give the same pixels, several glyph rows to a register.
enum class GlyphIsa : std::uint8_t { plain, avx2, avx512 };

// The widest build this processor runs.
GlyphIsa best_glyph_isa();
// The build in use, the widest unless chosen otherwise.
GlyphIsa glyph_isa();
// Chooses the build for every glyph from now on, lowered to what the processor runs; tests and
// benchmarks use it to compare the builds.
void set_glyph_isa(GlyphIsa isa);

// A glyph of a laid-out line with the pen position it is drawn at.
struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    int pen_x = 0;
};

// A pixel that more than one glyph covers, with their covers in the order they are drawn.
struct SharedPixel {
    static constexpr int most = 4;
    int x = 0;
    int y = 0;
    std::uint8_t coverage[most] {};
    int count = 0;
};

// Coverage a as the weights of a pixel and of the colour, 255 - a in the low byte and a in the
// high byte, as the wide blend multiplies them in.
constexpr std::uint16_t glyph_weights(std::uint8_t a)
{
    return static_cast<std::uint16_t>(a << 8 | (255 - a));
}

// The coverage of a line's glyphs gathered into one map over a box of the target. A pixel that
// one glyph covers takes the one blend it takes when the glyphs are blended one after another,
// as the others leave it as it is; a pixel that several cover is kept apart and takes their
// blends in turn.
struct CoverageSheet {
    RECT box {};
    // No coverage at the shared pixels.
    std::vector<std::uint8_t> coverage;
    std::vector<SharedPixel> shared;
    // The coverage as glyph_weights, one for each cell when gathered, which the wide blend takes
    // as they are; empty when not.
    std::vector<std::uint16_t> weights;

    bool weighed() const { return !weights.empty() && weights.size() == coverage.size(); }

    int width() const { return box.right - box.left; }
    const std::uint8_t* row(int y) const
    {
        return coverage.data() + static_cast<std::ptrdiff_t>(y - box.top) * width();
    }
};

// The part of a sheet inside a clip, in the sheet's coordinates.
struct SheetSpan {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return left >= right || top >= bottom; }
};

// Gathers the glyphs, inside the clip, into a sheet over the box, which must hold every pixel
// they cover there; false when more than SharedPixel::most cover one pixel.
bool gather_glyphs(const RECT& clip, const PlacedGlyph* placed, int count, int baseline, const RECT& box,
    CoverageSheet& sheet);

class GlyphInk {
public:
    // Pixels the wide blend takes at once; glyph rows are padded with no coverage to a multiple.
    static constexpr int block = 8;

    explicit GlyphInk(COLORREF c)
        : red(static_cast<int>(c & 0xFF) >> 3)
        , green(static_cast<int>((c >> 8) & 0xFF) >> 2)
        , blue(static_cast<int>((c >> 16) & 0xFF) >> 3)
        , pixel(static_cast<std::uint16_t>((red << 11) | (green << 5) | blue))
    {
    }

    std::uint16_t colour() const { return pixel; }

    // Coverage 0..255 over one pixel: none leaves it, full gives the colour, the rest mixes each
    // channel rounded to nearest. Over the key a pixel is drawn solid from half coverage on, or
    // left as key, so that keyed pictures get no fringe of the key's colour.
    std::uint16_t blend(std::uint16_t d, int a) const
    {
        if (d == key_colour)
            return a >= 128 ? pixel : d;
        const int r = mix(d >> 11, red, a), g = mix((d >> 5) & 0x3F, green, a), b = mix(d & 0x1F, blue, a);
        return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
    }

    // The count pixels of row under coverage, blocks of eight at once. The row and its coverage
    // must be readable up to wide_end: the last pixels go as one block where it fits, and the
    // pixels of that block past count are rewritten as they were, whatever their coverage.
    void blend_row(std::uint16_t* row, const std::uint8_t* coverage, int count, int wide_end) const;

    // The glyph with its pen at (pen_x, baseline), inside the clip.
    void glyph(Surface& surface, const RECT& clip, const Glyph& g, int pen_x, int baseline) const;
    // The glyphs of a line on one baseline, in order, inside the clip.
    void glyphs(Surface& surface, const RECT& clip, const PlacedGlyph* placed, int count, int baseline) const;
    // The sheet's pixels inside the clip, each landing shift away on the surface; every pixel
    // the blend changes also takes the flag's bits (none for 0).
    void sheet(Surface& surface, const RECT& clip, const CoverageSheet& sheet, POINT shift,
        std::uint16_t flag) const;

private:
    void blend_sheet(Surface& surface, const SheetSpan& span, const CoverageSheet& sheet, POINT shift,
        std::uint16_t flag) const;
    static int mix(int d, int c, int a) { return (d * (255 - a) + c * a + 127) / 255; }

    int red = 0;
    int green = 0;
    int blue = 0;
    std::uint16_t pixel = 0;
};

} // namespace platform
