#include "platform/gdi/glyph_ink.h"

#include "platform/gdi/font_engine.h"
#include "platform/gdi/surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define PLATFORM_GLYPH_X86 1
#include <immintrin.h>
#else
#define PLATFORM_GLYPH_X86 0
#endif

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

[[gnu::always_inline]] inline Lanes blended(Lanes d, Bytes bytes, const InkLanes& ink)
{
    const Lanes a = __builtin_convertvector(bytes, Lanes);
    const Lanes rest = splat(255) - a;
    const Lanes r = divide_by_255((d >> 11) * rest + ink.red * a + 127);
    const Lanes g = divide_by_255(((d >> 5) & 0x3F) * rest + ink.green * a + 127);
    const Lanes b = divide_by_255((d & 0x1F) * rest + ink.blue * a + 127);
    const Lanes mixed = (r << 11) | (g << 5) | b;
    const Lanes over_key = select(reinterpret_cast<Lanes>(a > 127), ink.colour, ink.key);
    return select(reinterpret_cast<Lanes>(d == ink.key), over_key, mixed);
}

[[gnu::always_inline]] inline void blend_block(std::uint16_t* row, Bytes bytes, const InkLanes& ink)
{
    Lanes d;
    std::memcpy(&d, row, sizeof d);
    const Lanes out = blended(d, bytes, ink);
    std::memcpy(row, &out, sizeof out);
}

// A block blended with every changed pixel flagged.
[[gnu::always_inline]] inline void blend_block_flagged(
    std::uint16_t* row, Bytes bytes, const InkLanes& ink, Lanes flag)
{
    Lanes d;
    std::memcpy(&d, row, sizeof d);
    const Lanes out = blended(d, bytes, ink);
    const Lanes flagged = select(reinterpret_cast<Lanes>(out == d), d, out | flag);
    std::memcpy(row, &flagged, sizeof flagged);
}

std::uint16_t flagged_pixel(const GlyphInk& ink, std::uint16_t d, int a, std::uint16_t flag)
{
    const std::uint16_t out = ink.blend(d, a);
    return out == d ? d : static_cast<std::uint16_t>(out | flag);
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
std::uint64_t first_lanes_mask(int n)
{
    return n >= GlyphInk::block ? ~std::uint64_t {0} : (std::uint64_t {1} << (8 * n)) - 1;
}

Bytes first_lanes(int n)
{
    const std::uint64_t keep = first_lanes_mask(n);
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

// The part of a glyph inside the clip: surface rows top to bottom, count pixels from left, and
// the coverage of its first pixel.
struct GlyphBox {
    int left = 0;
    int top = 0;
    int bottom = 0;
    int count = 0;
    int pitch = 0;
    const std::uint8_t* coverage = nullptr;
    // How far a row may be written from left: the last block may run on past the clip, to the
    // surface's edge, rewriting the pixels there as they are.
    int wide_end = 0;

    bool empty() const { return count <= 0 || top >= bottom; }
    const std::uint8_t* coverage_row(int y) const
    {
        return coverage + static_cast<std::ptrdiff_t>(y - top) * pitch;
    }
};

[[gnu::always_inline]] inline GlyphBox clip_glyph(
    const Surface& surface, const RECT& clip, const Glyph& g, int pen_x, int baseline)
{
    const int x0 = pen_x + g.left;
    const int y0 = baseline - g.top;
    GlyphBox box;
    box.left = std::max<int>(x0, clip.left);
    box.top = std::max<int>(y0, clip.top);
    box.bottom = std::min<int>(y0 + g.rows, clip.bottom);
    box.count = std::min<int>(x0 + g.width, clip.right) - box.left;
    if (box.empty())
        return box;
    box.pitch = g.pitch;
    // The glyph's coverage is readable a block past any pixel.
    box.coverage = g.coverage.data() + static_cast<std::ptrdiff_t>(box.top - y0) * g.pitch + (box.left - x0);
    box.wide_end = surface.width() - box.left;
    return box;
}

[[gnu::always_inline]] inline void glyph_plain(
    Surface& surface, const GlyphBox& box, const GlyphInk& ink, const InkLanes& lanes)
{
    for (int y = box.top; y < box.bottom; ++y)
        blend_span(ink, lanes, surface.row(y) + box.left, box.coverage_row(y), box.count, box.wide_end);
}

// One row of a sheet: count pixels, none read or written past them.
[[gnu::always_inline]] inline void sheet_row_plain(const GlyphInk& ink, const InkLanes& lanes,
    std::uint16_t* row, const std::uint8_t* coverage, int count, std::uint16_t flag)
{
    const Lanes flags = splat(flag);
    int x = 0;
    for (; x + GlyphInk::block <= count; x += GlyphInk::block) {
        const Bytes bytes = coverage_block(coverage + x);
        if (any_coverage(bytes))
            blend_block_flagged(row + x, bytes, lanes, flags);
    }
    for (; x < count; ++x)
        if (coverage[x] != 0)
            row[x] = flagged_pixel(ink, row[x], coverage[x], flag);
}

SheetSpan sheet_span(const CoverageSheet& sheet, const RECT& clip)
{
    return {std::max<int>(sheet.box.left, clip.left), std::max<int>(sheet.box.top, clip.top),
        std::min<int>(sheet.box.right, clip.right), std::min<int>(sheet.box.bottom, clip.bottom)};
}

// Row y of a sheet's span: its pixels on the surface and their coverage.
struct SheetRow {
    std::uint16_t* pixels;
    const std::uint8_t* coverage;
};

[[gnu::always_inline]] inline SheetRow sheet_row(
    Surface& surface, const SheetSpan& span, const CoverageSheet& sheet, POINT shift, int y)
{
    return {surface.row(y + shift.y) + span.left + shift.x, sheet.row(y) + (span.left - sheet.box.left)};
}

void sheet_plain(Surface& surface, const SheetSpan& span, const CoverageSheet& sheet, POINT shift,
    const GlyphInk& ink, std::uint16_t flag)
{
    const InkLanes lanes(ink.colour());
    for (int y = span.top; y < span.bottom; ++y) {
        const SheetRow at = sheet_row(surface, span, sheet, shift, y);
        sheet_row_plain(ink, lanes, at.pixels, at.coverage, span.right - span.left, flag);
    }
}

#if PLATFORM_GLYPH_X86

#define PLATFORM_GLYPH_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline
#define PLATFORM_GLYPH_AVX512 [[gnu::target("avx2,avx512f,avx512bw,avx512vl"), gnu::always_inline]] inline

// Two glyph rows of eight pixels to a 256-bit register.
struct Ink256 {
    __m256i red;
    __m256i green;
    __m256i blue;
    __m256i colour;
    __m256i key;
};

PLATFORM_GLYPH_AVX2 Ink256 ink_256(std::uint16_t colour)
{
    return {_mm256_set1_epi16(static_cast<short>(colour >> 11)),
        _mm256_set1_epi16(static_cast<short>((colour >> 5) & 0x3F)),
        _mm256_set1_epi16(static_cast<short>(colour & 0x1F)), _mm256_set1_epi16(static_cast<short>(colour)),
        _mm256_set1_epi16(static_cast<short>(key_colour))};
}

// n / 255 rounded down, exact for every 16-bit n.
PLATFORM_GLYPH_AVX2 __m256i divide_by_255_256(__m256i n)
{
    return _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

PLATFORM_GLYPH_AVX2 __m256i mix_256(__m256i d, __m256i rest, __m256i c, __m256i a)
{
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(d, rest), _mm256_mullo_epi16(c, a));
    return divide_by_255_256(_mm256_add_epi16(sum, _mm256_set1_epi16(127)));
}

PLATFORM_GLYPH_AVX2 __m256i blend_256(__m256i d, __m128i coverage, const Ink256& ink)
{
    const __m256i a = _mm256_cvtepu8_epi16(coverage);
    const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    const __m256i r = mix_256(_mm256_srli_epi16(d, 11), rest, ink.red, a);
    const __m256i g
        = mix_256(_mm256_and_si256(_mm256_srli_epi16(d, 5), _mm256_set1_epi16(0x3F)), rest, ink.green, a);
    const __m256i b = mix_256(_mm256_and_si256(d, _mm256_set1_epi16(0x1F)), rest, ink.blue, a);
    const __m256i mixed
        = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, 11), _mm256_slli_epi16(g, 5)), b);
    const __m256i over_key
        = _mm256_blendv_epi8(ink.key, ink.colour, _mm256_cmpgt_epi16(a, _mm256_set1_epi16(127)));
    return _mm256_blendv_epi8(mixed, over_key, _mm256_cmpeq_epi16(d, ink.key));
}

// A block column of the glyph, two rows at a time; an odd last row is taken twice, which
// writes it twice with the same pixels.
PLATFORM_GLYPH_AVX2 void glyph_256(
    Surface& surface, const GlyphBox& box, const GlyphInk& ink, const Ink256& lanes)
{
    for (int x = 0; x < box.count; x += GlyphInk::block) {
        const int n = std::min(GlyphInk::block, box.count - x);
        if (n < GlyphInk::block && x + GlyphInk::block > box.wide_end) {
            // At the surface's right edge the last pixels go one at a time.
            for (int y = box.top; y < box.bottom; ++y) {
                std::uint16_t* row = surface.row(y) + box.left;
                const std::uint8_t* cover = box.coverage_row(y);
                for (int i = x; i < box.count; ++i)
                    row[i] = ink.blend(row[i], cover[i]);
            }
            continue;
        }
        const auto keep = static_cast<long long>(first_lanes_mask(n));
        const __m128i keep_both = _mm_set_epi64x(keep, keep);
        for (int y = box.top; y < box.bottom; y += 2) {
            const int y1 = std::min(y + 1, box.bottom - 1);
            const __m128i coverage = _mm_and_si128(
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(box.coverage_row(y) + x)),
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(box.coverage_row(y1) + x))),
                keep_both);
            if (_mm_testz_si128(coverage, coverage))
                continue;
            auto* p0 = reinterpret_cast<__m128i*>(surface.row(y) + box.left + x);
            auto* p1 = reinterpret_cast<__m128i*>(surface.row(y1) + box.left + x);
            const __m256i d = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(p0)), _mm_loadu_si128(p1), 1);
            const __m256i out = blend_256(d, coverage, lanes);
            _mm_storeu_si128(p0, _mm256_castsi256_si128(out));
            _mm_storeu_si128(p1, _mm256_extracti128_si256(out, 1));
        }
    }
}

// Four glyph rows of eight pixels to a 512-bit register; the pixels past the clip and the rows
// past the glyph are masked off, read and written by no one. Each channel of the colour sits in
// the high byte of its lanes, where a channel of the pixel joins it in the low byte.
struct Ink512 {
    __m512i red;
    __m512i green;
    __m512i blue;
    __m512i colour;
    __m512i key;
};

PLATFORM_GLYPH_AVX512 Ink512 ink_512(std::uint16_t colour)
{
    return {_mm512_set1_epi16(static_cast<short>((colour >> 11) << 8)),
        _mm512_set1_epi16(static_cast<short>(((colour >> 5) & 0x3F) << 8)),
        _mm512_set1_epi16(static_cast<short>((colour & 0x1F) << 8)),
        _mm512_set1_epi16(static_cast<short>(colour)), _mm512_set1_epi16(static_cast<short>(key_colour))};
}

// d x (255 - a) + c x a + 127, times 2^7 over 255: with 255 - a and a in the bytes of weights
// and the channel and the colour's in the bytes of pair, one multiply-add of bytes gives the
// sum, which stays below 63 x 255 and so never saturates. The channel is the result over 2^7,
// which the packing below takes where it shifts it into place.
PLATFORM_GLYPH_AVX512 __m512i mix_512(__m512i weights, __m512i pair)
{
    const __m512i sum = _mm512_add_epi16(_mm512_maddubs_epi16(weights, pair), _mm512_set1_epi16(127));
    return _mm512_mulhi_epu16(sum, _mm512_set1_epi16(static_cast<short>(0x8081)));
}

// The pixels under their weights: 255 - a in the low byte, a in the high byte of each lane.
PLATFORM_GLYPH_AVX512 __m512i weighted_512(__m512i d, __m512i weights, const Ink512& ink)
{
    constexpr int a_and_b_or_c = 0xEA;
    constexpr int c_selects_a_over_b = 0xE4;
    constexpr int a_and_c_or_b = 0xEC;
    const __m512i r = mix_512(weights, _mm512_or_si512(_mm512_srli_epi16(d, 11), ink.red));
    const __m512i g = mix_512(weights,
        _mm512_ternarylogic_epi32(_mm512_srli_epi16(d, 5), _mm512_set1_epi16(0x3F), ink.green, a_and_b_or_c));
    const __m512i b
        = mix_512(weights, _mm512_ternarylogic_epi32(d, _mm512_set1_epi16(0x1F), ink.blue, a_and_b_or_c));
    // Each channel is below 2^5 or 2^6 times 2^7, so red shifted left by 4 has its five bits at
    // the top, green shifted right by 2 its six bits under them, with what is below the point
    // in the bits that the masks give to the next channel.
    const __m512i red_green = _mm512_ternarylogic_epi32(_mm512_slli_epi16(r, 4), _mm512_srli_epi16(g, 2),
        _mm512_set1_epi16(static_cast<short>(0xF800)), c_selects_a_over_b);
    const __m512i mixed = _mm512_ternarylogic_epi32(
        red_green, _mm512_srli_epi16(b, 7), _mm512_set1_epi16(static_cast<short>(0xFFE0)), a_and_c_or_b);
    // The weights grow with a: above those of a = 127 is from half coverage on.
    const __m512i over_key = _mm512_mask_blend_epi16(
        _mm512_cmpgt_epu16_mask(weights, _mm512_set1_epi16(static_cast<short>(glyph_weights(127)))), ink.key,
        ink.colour);
    return _mm512_mask_blend_epi16(_mm512_cmpeq_epi16_mask(d, ink.key), mixed, over_key);
}

PLATFORM_GLYPH_AVX512 __m512i blend_512(__m512i d, __m256i coverage, const Ink512& ink)
{
    constexpr int a_or_not_b_xor_c = 0xF6;
    const __m512i a = _mm512_cvtepu8_epi16(coverage);
    const __m512i weights
        = _mm512_ternarylogic_epi32(_mm512_slli_epi16(a, 8), a, _mm512_set1_epi16(0xFF), a_or_not_b_xor_c);
    return weighted_512(d, weights, ink);
}

PLATFORM_GLYPH_AVX512 void glyph_512(Surface& surface, const GlyphBox& box, const Ink512& lanes)
{
    constexpr int rows = 4;
    for (int x = 0; x < box.count; x += GlyphInk::block) {
        const int n = std::min(GlyphInk::block, box.count - x);
        const auto lane_mask = static_cast<__mmask8>((1u << n) - 1u);
        for (int y = box.top; y < box.bottom; y += rows) {
            __mmask8 masks[rows];
            std::uint16_t* pixels[rows];
            __m128i coverage[rows];
            for (int k = 0; k < rows; ++k) {
                // A row past the glyph reads the first row's coverage, masked off like its pixels.
                const bool inside = y + k < box.bottom;
                const int row = inside ? y + k : y;
                masks[k] = inside ? lane_mask : __mmask8 {0};
                pixels[k] = surface.row(row) + box.left + x;
                coverage[k] = _mm_maskz_mov_epi8(static_cast<__mmask16>(masks[k]),
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(box.coverage_row(row) + x)));
            }
            const __m256i cover = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_unpacklo_epi64(coverage[0], coverage[1])),
                _mm_unpacklo_epi64(coverage[2], coverage[3]), 1);
            if (_mm256_testz_si256(cover, cover))
                continue;
            __m512i d = _mm512_castsi128_si512(_mm_maskz_loadu_epi16(masks[0], pixels[0]));
            d = _mm512_inserti32x4(d, _mm_maskz_loadu_epi16(masks[1], pixels[1]), 1);
            d = _mm512_inserti32x4(d, _mm_maskz_loadu_epi16(masks[2], pixels[2]), 2);
            d = _mm512_inserti32x4(d, _mm_maskz_loadu_epi16(masks[3], pixels[3]), 3);
            const __m512i out = blend_512(d, cover, lanes);
            _mm_mask_storeu_epi16(pixels[0], masks[0], _mm512_maskz_extracti32x4_epi32(0xF, out, 0));
            _mm_mask_storeu_epi16(pixels[1], masks[1], _mm512_maskz_extracti32x4_epi32(0xF, out, 1));
            _mm_mask_storeu_epi16(pixels[2], masks[2], _mm512_maskz_extracti32x4_epi32(0xF, out, 2));
            _mm_mask_storeu_epi16(pixels[3], masks[3], _mm512_maskz_extracti32x4_epi32(0xF, out, 3));
        }
    }
}

[[gnu::target("avx2")]] void glyphs_avx2(Surface& surface, const RECT& clip, const PlacedGlyph* placed,
    int count, int baseline, const GlyphInk& ink)
{
    const Ink256 lanes = ink_256(ink.colour());
    for (int i = 0; i < count; ++i) {
        const GlyphBox box = clip_glyph(surface, clip, *placed[i].glyph, placed[i].pen_x, baseline);
        if (!box.empty())
            glyph_256(surface, box, ink, lanes);
    }
}

[[gnu::target("avx2,avx512f,avx512bw,avx512vl")]] void glyphs_avx512(Surface& surface, const RECT& clip,
    const PlacedGlyph* placed, int count, int baseline, const GlyphInk& ink)
{
    const Ink512 lanes = ink_512(ink.colour());
    for (int i = 0; i < count; ++i) {
        const GlyphBox box = clip_glyph(surface, clip, *placed[i].glyph, placed[i].pen_x, baseline);
        if (!box.empty())
            glyph_512(surface, box, lanes);
    }
}

// A sheet row sixteen pixels at a time; the last pixels go one at a time.
[[gnu::target("avx2")]] void sheet_avx2(Surface& surface, const SheetSpan& span, const CoverageSheet& sheet,
    POINT shift, const GlyphInk& ink, std::uint16_t flag)
{
    const Ink256 lanes = ink_256(ink.colour());
    const __m256i flags = _mm256_set1_epi16(static_cast<short>(flag));
    const int count = span.right - span.left;
    for (int y = span.top; y < span.bottom; ++y) {
        const auto [row, coverage] = sheet_row(surface, span, sheet, shift, y);
        int x = 0;
        for (; x + 16 <= count; x += 16) {
            const __m128i cover = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + x));
            if (_mm_testz_si128(cover, cover))
                continue;
            auto* p = reinterpret_cast<__m256i*>(row + x);
            const __m256i d = _mm256_loadu_si256(p);
            const __m256i out = blend_256(d, cover, lanes);
            const __m256i same = _mm256_cmpeq_epi16(out, d);
            _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_or_si256(out, flags), d, same));
        }
        for (; x < count; ++x)
            if (coverage[x] != 0)
                row[x] = flagged_pixel(ink, row[x], coverage[x], flag);
    }
}

PLATFORM_GLYPH_AVX512 void flag_and_store_512(
    std::uint16_t* row, __mmask32 mask, __m512i d, __m512i out, __m512i flags)
{
    const __mmask32 changed = _mm512_cmpneq_epi16_mask(out, d);
    _mm512_mask_storeu_epi16(row, mask, _mm512_mask_mov_epi16(out, changed, _mm512_or_si512(out, flags)));
}

// Calls block(pixels, cell, mask) for every block of thirty-two pixels of the span, the pixels
// past a row masked off, with the index of its first cell in the sheet. The rows are walked by
// their pitches, and a span no wider than a block, as most lines are, takes one block a row
// under one mask.
template<typename Block>
PLATFORM_GLYPH_AVX512 void sheet_blocks_512(
    Surface& surface, const SheetSpan& span, const CoverageSheet& sheet, POINT shift, Block&& block)
{
    const int count = span.right - span.left;
    std::uint16_t* row = sheet_row(surface, span, sheet, shift, span.top).pixels;
    std::ptrdiff_t cell = static_cast<std::ptrdiff_t>(span.top - sheet.box.top) * sheet.width()
        + (span.left - sheet.box.left);
    const std::ptrdiff_t pitch = surface.pitch();
    auto next = [pitch](std::uint16_t* at) {
        return reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(at) + pitch);
    };
    const auto last_mask = static_cast<__mmask32>(count % 32 == 0 ? ~0u : (1u << (count % 32)) - 1u);
    if (count <= 32) {
        for (int y = span.top; y < span.bottom; ++y, row = next(row), cell += sheet.width())
            block(row, cell, last_mask);
        return;
    }
    for (int y = span.top; y < span.bottom; ++y, row = next(row), cell += sheet.width()) {
        int x = 0;
        for (; x + 32 < count; x += 32)
            block(row + x, cell + x, ~__mmask32 {0});
        block(row + x, cell + x, last_mask);
    }
}

// The blocks of a sheet blended from its weights, and from its coverage.
struct WeightedBlocks {
    const std::uint16_t* weights;
    const Ink512& lanes;
    __m512i flags;

    PLATFORM_GLYPH_AVX512 void operator()(std::uint16_t* row, std::ptrdiff_t cell, __mmask32 mask) const
    {
        const __m512i d = _mm512_maskz_loadu_epi16(mask, row);
        const __m512i out = weighted_512(d, _mm512_maskz_loadu_epi16(mask, weights + cell), lanes);
        flag_and_store_512(row, mask, d, out, flags);
    }
};

struct CoverageBlocks {
    const std::uint8_t* coverage;
    const Ink512& lanes;
    __m512i flags;

    PLATFORM_GLYPH_AVX512 void operator()(std::uint16_t* row, std::ptrdiff_t cell, __mmask32 mask) const
    {
        const __m256i cover = _mm256_maskz_loadu_epi8(mask, coverage + cell);
        if (_mm256_testz_si256(cover, cover))
            return;
        const __m512i d = _mm512_maskz_loadu_epi16(mask, row);
        flag_and_store_512(row, mask, d, blend_512(d, cover, lanes), flags);
    }
};

// A sheet's blocks from its weights where it has them, else from its coverage.
[[gnu::target("avx2,avx512f,avx512bw,avx512vl")]] void sheet_avx512(Surface& surface, const SheetSpan& span,
    const CoverageSheet& sheet, POINT shift, const GlyphInk& ink, std::uint16_t flag)
{
    const Ink512 lanes = ink_512(ink.colour());
    const __m512i flags = _mm512_set1_epi16(static_cast<short>(flag));
    if (sheet.weighed())
        sheet_blocks_512(surface, span, sheet, shift, WeightedBlocks {sheet.weights.data(), lanes, flags});
    else
        sheet_blocks_512(surface, span, sheet, shift, CoverageBlocks {sheet.coverage.data(), lanes, flags});
}

#endif

void glyphs_plain(Surface& surface, const RECT& clip, const PlacedGlyph* placed, int count, int baseline,
    const GlyphInk& ink)
{
    const InkLanes lanes(ink.colour());
    for (int i = 0; i < count; ++i) {
        const GlyphBox box = clip_glyph(surface, clip, *placed[i].glyph, placed[i].pen_x, baseline);
        if (!box.empty())
            glyph_plain(surface, box, ink, lanes);
    }
}

constexpr std::uint8_t unchosen_isa = 0xFF;
std::atomic<std::uint8_t> chosen_isa {unchosen_isa};

} // namespace

GlyphIsa best_glyph_isa()
{
#if PLATFORM_GLYPH_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return GlyphIsa::avx512;
    if (__builtin_cpu_supports("avx2"))
        return GlyphIsa::avx2;
#endif
    return GlyphIsa::plain;
}

GlyphIsa glyph_isa()
{
    const std::uint8_t isa = chosen_isa.load(std::memory_order_relaxed);
    if (isa != unchosen_isa) [[likely]]
        return static_cast<GlyphIsa>(isa);
    const GlyphIsa best = best_glyph_isa();
    chosen_isa.store(static_cast<std::uint8_t>(best), std::memory_order_relaxed);
    return best;
}

void set_glyph_isa(GlyphIsa isa)
{
    const GlyphIsa best = best_glyph_isa();
    chosen_isa.store(static_cast<std::uint8_t>(isa < best ? isa : best), std::memory_order_relaxed);
}

void GlyphInk::blend_row(std::uint16_t* row, const std::uint8_t* coverage, int count, int wide_end) const
{
    blend_span(*this, InkLanes(pixel), row, coverage, count, wide_end);
}

void GlyphInk::glyph(Surface& surface, const RECT& clip, const Glyph& g, int pen_x, int baseline) const
{
    const PlacedGlyph placed {&g, pen_x};
    glyphs(surface, clip, &placed, 1, baseline);
}

void GlyphInk::sheet(
    Surface& surface, const RECT& clip, const CoverageSheet& sheet, POINT shift, std::uint16_t flag) const
{
    const SheetSpan span = sheet_span(sheet, clip);
    if (span.empty())
        return;
    blend_sheet(surface, span, sheet, shift, flag);
    for (const SharedPixel& pixel : sheet.shared) {
        if (pixel.x < span.left || pixel.x >= span.right || pixel.y < span.top || pixel.y >= span.bottom)
            continue;
        std::uint16_t& out = surface.row(pixel.y + shift.y)[pixel.x + shift.x];
        std::uint16_t p = out;
        for (int k = 0; k < pixel.count; ++k)
            p = blend(p, pixel.coverage[k]);
        out = p == out ? out : static_cast<std::uint16_t>(p | flag);
    }
}

void GlyphInk::blend_sheet(Surface& surface, const SheetSpan& span, const CoverageSheet& sheet, POINT shift,
    std::uint16_t flag) const
{
#if PLATFORM_GLYPH_X86
    switch (glyph_isa()) {
    case GlyphIsa::avx512:
        sheet_avx512(surface, span, sheet, shift, *this, flag);
        return;
    case GlyphIsa::avx2:
        sheet_avx2(surface, span, sheet, shift, *this, flag);
        return;
    case GlyphIsa::plain:
        break;
    }
#endif
    sheet_plain(surface, span, sheet, shift, *this, flag);
}

namespace {

// Where a glyph covers a pixel another glyph covers already: the pixel leaves the sheet for the
// list of shared pixels, which keeps each cover in the glyphs' order.
bool share_pixel(CoverageSheet& sheet, std::vector<std::uint8_t>& shared_at, std::size_t at, int x, int y,
    std::uint8_t coverage)
{
    if (shared_at[at] == 0) {
        sheet.shared.push_back({x, y, {sheet.coverage[at], coverage}, 2});
        sheet.coverage[at] = 0;
        shared_at[at] = 1;
        return true;
    }
    for (SharedPixel& pixel : sheet.shared)
        if (pixel.x == x && pixel.y == y) {
            if (pixel.count == SharedPixel::most)
                return false;
            pixel.coverage[pixel.count++] = coverage;
            return true;
        }
    return false;
}

} // namespace

bool gather_glyphs(const RECT& clip, const PlacedGlyph* placed, int count, int baseline, const RECT& box,
    CoverageSheet& sheet)
{
    sheet.box = box;
    sheet.shared.clear();
    sheet.weights.clear();
    const int width = std::max<int>(0, box.right - box.left);
    const auto cells = static_cast<std::size_t>(width * std::max<int>(0, box.bottom - box.top));
    sheet.coverage.assign(cells, 0);
    thread_local std::vector<std::uint8_t> shared_at;
    shared_at.assign(cells, 0);
    for (int i = 0; i < count; ++i) {
        const Glyph& g = *placed[i].glyph;
        const int x0 = placed[i].pen_x + g.left, y0 = baseline - g.top;
        const int left = std::max<int>(x0, clip.left), right = std::min<int>(x0 + g.width, clip.right);
        const int top = std::max<int>(y0, clip.top), bottom = std::min<int>(y0 + g.rows, clip.bottom);
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* from = g.coverage.data() + static_cast<std::ptrdiff_t>(y - y0) * g.pitch;
            const auto row = static_cast<std::size_t>(y - box.top) * static_cast<std::size_t>(width);
            for (int x = left; x < right; ++x) {
                const std::uint8_t a = from[x - x0];
                if (a == 0)
                    continue;
                const std::size_t at = row + static_cast<std::size_t>(x - box.left);
                if (sheet.coverage[at] == 0 && shared_at[at] == 0)
                    sheet.coverage[at] = a;
                else if (!share_pixel(sheet, shared_at, at, x, y, a))
                    return false;
            }
        }
    }
    sheet.weights.resize(cells);
    std::transform(sheet.coverage.begin(), sheet.coverage.end(), sheet.weights.begin(), glyph_weights);
    return true;
}

void GlyphInk::glyphs(
    Surface& surface, const RECT& clip, const PlacedGlyph* placed, int count, int baseline) const
{
#if PLATFORM_GLYPH_X86
    switch (glyph_isa()) {
    case GlyphIsa::avx512:
        glyphs_avx512(surface, clip, placed, count, baseline, *this);
        return;
    case GlyphIsa::avx2:
        glyphs_avx2(surface, clip, placed, count, baseline, *this);
        return;
    case GlyphIsa::plain:
        break;
    }
#endif
    glyphs_plain(surface, clip, placed, count, baseline, *this);
}

} // namespace platform
