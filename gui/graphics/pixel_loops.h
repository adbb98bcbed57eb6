#pragma once

// The span loops of the pixel operations, written once over a rule with a pixel(d, s, x, y)
// member. Every loop is always inlined, so that each build of the vector seam (pixel_isa.h)
// compiles it, and the rule inlined into it, for its own vector unit.
//
// A rule that reads the source position is run pixel by pixel in the order of its indices. Any
// other rule only sees pairs of pixels, so its runs may be taken apart: an enlarged run is first
// widened into a buffer, and a tiled run is made from a buffer that holds whole tiles, after
// which every part is one plain loop over contiguous pixels that the compiler vectorises.

#include "gui/graphics/pixel_blocks.h"
#include "gui/graphics/pixel_isa.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>

namespace gui {

// Source positions and steps along a stretched row are 22.10 fixed point, so that sampling
// stays in integers; one source pixel is fixed_point_one.
inline constexpr int fixed_point_shift = 10;
inline constexpr int fixed_point_one = 1 << fixed_point_shift;

// What the rule of an operation reads, which says how rows may be batched: rows of one run of
// memory can be done as one span unless the rule reads positions, and a row made from the same
// source row as the row before is the same row when the rule reads the source alone.
enum class PixelReads : std::uint8_t {
    source,
    pixels,
    position,
};

// How one axis of a picture drawn into a rectangle maps onto its bitmap: the start border, the
// tiled middle and the end border, each a length in destination pixels and a first source index
// in 1/2^shift pixels; the middle's index goes back to wrap_to when it would reach wrap_at.
struct GrowRuns {
    int start_source = 0;
    int start_length = 0;
    int middle_first = 0;
    int middle_length = 0;
    int wrap_to = 0;
    int wrap_at = 0;
    int end_source = 0;
    int end_length = 0;

    // A middle of no source length has nothing to tile; its pixels are left as they are.
    bool tiles() const { return wrap_at > wrap_to; }
    bool operator==(const GrowRuns&) const = default;
};

namespace pixel_loops {

#define GUI_PIXEL_INLINE [[gnu::always_inline]] inline

// A rule that only hands back its source can be run as a copy of bytes.
template<typename Rule> inline constexpr bool copies_source = requires
{
    Rule::copies_source;
};

inline std::uintptr_t address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

// Whether a run of `count` destination pixels shares memory with source pixels first..last.
GUI_PIXEL_INLINE bool meets_source(const std::uint16_t* dst, std::ptrdiff_t count, const std::uint16_t* row,
    std::ptrdiff_t first, std::ptrdiff_t last)
{
    const auto pixel = static_cast<std::intptr_t>(sizeof *row);
    const auto from = static_cast<std::intptr_t>(address(row)) + first * pixel;
    const auto to = static_cast<std::intptr_t>(address(row)) + (last + 1) * pixel;
    const auto begin = static_cast<std::intptr_t>(address(dst));
    return begin < to && from < begin + count * pixel;
}

// Copies n pixels between runs that do not overlap, with a few moves of fixed size that may
// overlap each other, as the C library copies short runs, but without a call.
GUI_PIXEL_INLINE void copy_pixels(std::uint16_t* dst, const std::uint16_t* src, std::ptrdiff_t n)
{
    auto* to = reinterpret_cast<unsigned char*>(dst);
    const auto* from = reinterpret_cast<const unsigned char*>(src);
    auto bytes = static_cast<std::size_t>(n) * 2;
    if (bytes >= 64) {
        for (; bytes > 64; to += 64, from += 64, bytes -= 64)
            std::memcpy(to, from, 64);
        std::memcpy(to + bytes - 64, from + bytes - 64, 64);
    } else if (bytes >= 32) {
        std::memcpy(to, from, 32);
        std::memcpy(to + bytes - 32, from + bytes - 32, 32);
    } else if (bytes >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + bytes - 16, from + bytes - 16, 16);
    } else if (bytes >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + bytes - 8, from + bytes - 8, 8);
    } else if (bytes >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + bytes - 4, from + bytes - 4, 4);
    } else if (bytes == 2) {
        std::memcpy(to, from, 2);
    }
}

// The rule over a block of N pixels whose sources lie apart from them: one vector operation,
// or a few, in every build.
template<int N, typename Rule>
GUI_PIXEL_INLINE void run_block(
    const Rule& rule, std::uint16_t* __restrict dst, const std::uint16_t* __restrict src, int x, int y)
{
    for (int k = 0; k < N; ++k)
        dst[k] = rule.pixel(dst[k], src[k], x + k, y);
}

// The rule over n pixels whose sources lie side by side, src[i] at (x + i, y), apart from the
// destination. Blocks of 32 pixels, then one each of 16, 8 and 4, leave at most three pixels
// to do one at a time.
template<typename Rule>
GUI_PIXEL_INLINE void run_contiguous(
    const Rule& rule, std::uint16_t* dst, const std::uint16_t* src, std::ptrdiff_t n, int x, int y)
{
    if constexpr (copies_source<Rule>) {
        copy_pixels(dst, src, n);
    } else {
        std::ptrdiff_t i = 0;
        for (; i + 32 <= n; i += 32)
            run_block<32>(rule, dst + i, src + i, x + static_cast<int>(i), y);
        if (n - i >= 16) {
            run_block<16>(rule, dst + i, src + i, x + static_cast<int>(i), y);
            i += 16;
        }
        if (n - i >= 8) {
            run_block<8>(rule, dst + i, src + i, x + static_cast<int>(i), y);
            i += 8;
        }
        if (n - i >= 4) {
            run_block<4>(rule, dst + i, src + i, x + static_cast<int>(i), y);
            i += 4;
        }
        for (; i < n; ++i)
            dst[i] = rule.pixel(dst[i], src[i], x + static_cast<int>(i), y);
    }
}

// out[j] = row[(first + j) >> shift] for j < n: every source pixel repeated 2^shift times. The
// common shifts write pairs and quads of one pixel in loops the compiler vectorises.
GUI_PIXEL_INLINE void widen(std::uint16_t* out, const std::uint16_t* row, int first, int n, int shift)
{
    int j = 0;
    const int repeat = 1 << shift;
    for (; j < n && ((first + j) & (repeat - 1)) != 0; ++j)
        out[j] = row[(first + j) >> shift];
    const std::uint16_t* from = row + ((first + j) >> shift);
    const int whole = (n - j) >> shift;
    std::uint16_t* to = out + j;
    if (shift == 1) {
        for (int k = 0; k < whole; ++k)
            to[2 * k] = to[2 * k + 1] = from[k];
    } else if (shift == 2) {
        for (int k = 0; k < whole; ++k)
            to[4 * k] = to[4 * k + 1] = to[4 * k + 2] = to[4 * k + 3] = from[k];
    } else {
        for (int k = 0; k < (whole << shift); ++k)
            out[j + k] = from[k >> shift];
    }
    j += whole << shift;
    for (; j < n; ++j)
        out[j] = row[(first + j) >> shift];
}

// Pixels widened at a time into a buffer on the stack before the rule runs over them; a whole
// number of blocks of 32.
inline constexpr int widen_chunk = 256;

// The reference loops, pixel by pixel in the order of the indices.
template<typename Rule>
GUI_PIXEL_INLINE void shifted_pixels(const Rule& rule, std::uint16_t* dst, const std::uint16_t* row,
    int start, int count, int shift, int src_y)
{
    for (int i = 0; i < count; ++i) {
        const int x = (start + i) >> shift;
        dst[i] = rule.pixel(dst[i], row[x], x, src_y);
    }
}

template<typename Rule>
GUI_PIXEL_INLINE void wrapped_pixels(const Rule& rule, std::uint16_t* dst, const std::uint16_t* row,
    int start, int count, int shift, int wrap_to, int wrap_at, int src_y)
{
    int index = start;
    for (int i = 0; i < count; ++i) {
        const int x = index >> shift;
        dst[i] = rule.pixel(dst[i], row[x], x, src_y);
        index = index + 1 == wrap_at ? wrap_to : index + 1;
    }
}

// A shifted run of a rule that does not read positions, from a source that does not overlap it.
template<typename Rule>
GUI_PIXEL_INLINE void shifted_apart(const Rule& rule, std::uint16_t* dst, const std::uint16_t* row, int start,
    int count, int shift, int src_y)
{
    if (count <= 0)
        return;
    if (shift == 0) {
        run_contiguous(rule, dst, row + start, count, start, src_y);
        return;
    }
    if constexpr (copies_source<Rule>) {
        widen_run(dst, count, row, start, shift, RunEnd::exact);
    } else {
        alignas(64) std::uint16_t wide[widen_chunk];
        for (int i = 0; i < count; i += widen_chunk) {
            const int n = std::min(widen_chunk, count - i);
            widen_run(wide, n, row, start + i, shift, RunEnd::whole_blocks);
            run_contiguous(rule, dst + i, wide, n, 0, src_y);
        }
    }
}

// A tile of fewer source pixels than this is made 32 pixels at a time from registers that hold
// it whole (a longer one at shift 0 is copied from its source run by run), and the rule then
// runs over what was made as over contiguous source pixels.
inline constexpr int short_tile = 64;
// Pixels of tiles made at a time into a buffer on the stack; a whole number of blocks of 32.
inline constexpr int tile_buffer = 512;

// A wrapped run of a rule that does not read positions, from a source that does not overlap it.
// The index runs from start up to wrap_at once (never back when it starts at or past wrap_at),
// then round the tile [wrap_to, wrap_at) again and again.
template<typename Rule>
GUI_PIXEL_INLINE void wrapped_apart(const Rule& rule, std::uint16_t* dst, const std::uint16_t* row, int start,
    int count, int shift, int wrap_to, int wrap_at, int src_y)
{
    if (count <= 0)
        return;
    if (start >= wrap_at) {
        shifted_apart(rule, dst, row, start, count, shift, src_y);
        return;
    }
    int done = std::min(count, wrap_at - start);
    shifted_apart(rule, dst, row, start, done, shift, src_y);
    if (done == count)
        return;
    // A tile that ends where it begins is left at once and never reached again.
    if (wrap_to >= wrap_at) {
        shifted_apart(rule, dst + done, row, wrap_to, count - done, shift, src_y);
        return;
    }
    const int tile = wrap_at - wrap_to;
    if (tile >= (short_tile << std::min(shift, 2)) || count - done <= tile) {
        for (; done < count; done += tile)
            shifted_apart(rule, dst + done, row, wrap_to, std::min(tile, count - done), shift, src_y);
        return;
    }
    if constexpr (copies_source<Rule>) {
        repeat_tile(dst + done, count - done, row, wrap_to, tile, shift, RunEnd::exact);
    } else {
        // The buffer holds whole tiles that fill whole blocks of 32 where it can, so that the
        // rule runs over it in whole blocks, and is taken again and again.
        alignas(64) std::uint16_t tiles[tile_buffer];
        const int blocks_of_tiles = tile / std::gcd(tile, 32) * 32;
        const int part = std::min(
            count - done, blocks_of_tiles <= tile_buffer ? blocks_of_tiles : tile_buffer / tile * tile);
        repeat_tile(tiles, part, row, wrap_to, tile, shift, RunEnd::whole_blocks);
        for (; done < count; done += part)
            run_contiguous(rule, dst + done, tiles, std::min(part, count - done), 0, src_y);
    }
}

#if GUI_PIXEL_X86
// The 512-bit unit makes blocks of source pixels in registers and hands each to the rule as it
// is made, so that a run is one pass over its destination with no buffer in between. A rule
// with a block(d, s) of its own, the same rule on 32 pixels in registers, runs on them as they
// are, and one that says which pixels it writes(s) with the source stores only those; any
// other runs over them as over contiguous source pixels.
template<typename Rule> struct RuleBlocks {
    const Rule& rule;
    std::uint16_t* dst = nullptr;
    int src_y = 0;

    GUI_PIXEL_WIDE void whole(int i, __m512i pixels) const
    {
        if constexpr (requires { Rule::writes(pixels); })
            _mm512_mask_storeu_epi16(dst + i, Rule::writes(pixels), pixels);
        else if constexpr (requires { Rule::block(pixels, pixels); })
            _mm512_storeu_si512(dst + i, Rule::block(_mm512_loadu_si512(dst + i), pixels));
        else if constexpr (copies_source<Rule>)
            _mm512_storeu_si512(dst + i, pixels);
        else
            through_rule(i, pixels);
    }

    GUI_PIXEL_WIDE void through_rule(int i, __m512i pixels) const
    {
        alignas(64) std::uint16_t src[pixel_blocks::lanes];
        _mm512_store_si512(src, pixels);
        run_block<pixel_blocks::lanes>(rule, dst + i, src, 0, src_y);
    }

    // The lanes of a last block that is not whole. A rule without a block of its own still goes
    // over the block as one, over a copy of the pixels it covers; only those are written back.
    GUI_PIXEL_WIDE void part(int i, __m512i pixels, __mmask32 covered) const
    {
        if constexpr (requires { Rule::writes(pixels); }) {
            _mm512_mask_storeu_epi16(dst + i, Rule::writes(pixels) & covered, pixels);
        } else if constexpr (requires { Rule::block(pixels, pixels); }) {
            _mm512_mask_storeu_epi16(
                dst + i, covered, Rule::block(_mm512_maskz_loadu_epi16(covered, dst + i), pixels));
        } else if constexpr (copies_source<Rule>) {
            _mm512_mask_storeu_epi16(dst + i, covered, pixels);
        } else {
            constexpr int lanes = pixel_blocks::lanes;
            alignas(64) std::uint16_t src[lanes];
            alignas(64) std::uint16_t under[lanes];
            _mm512_store_si512(src, pixels);
            _mm512_store_si512(under, _mm512_maskz_loadu_epi16(covered, dst + i));
            run_block<lanes>(rule, under, src, 0, src_y);
            _mm512_mask_storeu_epi16(dst + i, covered, _mm512_load_si512(under));
        }
    }
};

// shifted_apart and wrapped_apart for the 512-bit unit.
template<typename Rule>
GUI_PIXEL_WIDE void shifted_wide(const Rule& rule, std::uint16_t* dst, const std::uint16_t* row, int start,
    int count, int shift, int src_y)
{
    if (count <= 0)
        return;
    if (shift == 0)
        run_contiguous(rule, dst, row + start, count, start, src_y);
    else if (shift <= pixel_blocks::widest_shift)
        pixel_blocks::widen_blocks(row, start, count, shift, RuleBlocks<Rule> {rule, dst, src_y});
    else
        shifted_apart(rule, dst, row, start, count, shift, src_y);
}

template<typename Rule>
GUI_PIXEL_WIDE void wrapped_wide(const Rule& rule, std::uint16_t* dst, const std::uint16_t* row, int start,
    int count, int shift, int wrap_to, int wrap_at, int src_y)
{
    if (count <= 0)
        return;
    if (start >= wrap_at) {
        shifted_wide(rule, dst, row, start, count, shift, src_y);
        return;
    }
    const int tile = wrap_at - wrap_to;
    if (tile > 0 && pixel_blocks::tile_fits(wrap_to, tile, shift)) {
        // A start inside the tile enters it at a phase; one before it runs up to it first.
        int done = 0, phase = start - wrap_to;
        if (start < wrap_to) {
            done = std::min(count, wrap_to - start);
            shifted_wide(rule, dst, row, start, done, shift, src_y);
            phase = 0;
        }
        if (done < count)
            pixel_blocks::tile_blocks(
                row, wrap_to, tile, phase, count - done, shift, RuleBlocks<Rule> {rule, dst + done, src_y});
        return;
    }
    int done = std::min(count, wrap_at - start);
    shifted_wide(rule, dst, row, start, done, shift, src_y);
    // A tile that ends where it begins is left at once and never reached again.
    if (tile <= 0) {
        shifted_wide(rule, dst + done, row, wrap_to, count - done, shift, src_y);
        return;
    }
    for (; done < count; done += tile)
        shifted_wide(rule, dst + done, row, wrap_to, std::min(tile, count - done), shift, src_y);
}
#endif

#if GUI_PIXEL_X86
// A rule with a block of its own or one that says which pixels it writes runs on 32 pixels in
// registers; any other goes pixel by pixel even in the 512-bit build.
template<typename Rule> inline constexpr bool has_blocks = requires(__m512i pixels)
{
    Rule::writes(pixels);
}
|| requires(__m512i pixels)
{
    Rule::block(pixels, pixels);
};
#endif

template<typename Rule> struct Span {
    GUI_PIXEL_INLINE static void run(const Rule& rule, std::uint16_t* dst, std::uint16_t* dst_end,
        const std::uint16_t* src, int src_x, int src_y)
    {
        const auto count = dst_end - dst;
        for (std::ptrdiff_t i = 0; i < count; ++i)
            dst[i] = rule.pixel(dst[i], src[i], src_x + static_cast<int>(i), src_y);
    }

#if GUI_PIXEL_X86
    // Blocks read their source before they write, so a source that begins at or after the run
    // reads what it held, as pixel by pixel; one that begins inside the run before it must see
    // what the run wrote, pixel by pixel.
    GUI_PIXEL_WIDE static void run_blocks(const Rule& rule, std::uint16_t* dst, std::uint16_t* dst_end,
        const std::uint16_t* src, int src_x, int src_y)
    {
        const auto count = dst_end - dst;
        if constexpr (has_blocks<Rule>) {
            if (address(src) >= address(dst) || address(src + count) <= address(dst)) {
                constexpr int lanes = pixel_blocks::lanes;
                const RuleBlocks<Rule> put {rule, dst, src_y};
                std::ptrdiff_t i = 0;
                for (; i + lanes <= count; i += lanes)
                    put.whole(static_cast<int>(i), _mm512_loadu_si512(src + i));
                if (i < count) {
                    const __mmask32 left = pixel_blocks::first_lanes_of(static_cast<int>(count - i));
                    put.part(static_cast<int>(i), _mm512_maskz_loadu_epi16(left, src + i), left);
                }
                return;
            }
        }
        run(rule, dst, dst_end, src, src_x, src_y);
    }

    [[gnu::target("avx2,avx512f,avx512bw")]] static void run_wide(const Rule& rule, std::uint16_t* dst,
        std::uint16_t* dst_end, const std::uint16_t* src, int src_x, int src_y)
    {
        run_blocks(rule, dst, dst_end, src, src_x, src_y);
    }
#endif
};

// Rows of `width` pixels, row k of the destination and of the source `pitch` bytes after the
// one before, source row k at source y + k: one span a row, in one call for all the rows.
template<typename Rule> struct SpanRows {
    GUI_PIXEL_INLINE static void run(const Rule& rule, std::uint16_t* dst, std::ptrdiff_t dst_pitch,
        const std::uint16_t* src, std::ptrdiff_t src_pitch, int width, int height, int src_x, int src_y)
    {
        for (int k = 0; k < height; ++k) {
            Span<Rule>::run(rule, dst, dst + width, src, src_x, src_y + k);
            dst = next_row(dst, dst_pitch);
            src = next_row(src, src_pitch);
        }
    }

#if GUI_PIXEL_X86
    [[gnu::target("avx2,avx512f,avx512bw")]] static void run_wide(const Rule& rule, std::uint16_t* dst,
        std::ptrdiff_t dst_pitch, const std::uint16_t* src, std::ptrdiff_t src_pitch, int width, int height,
        int src_x, int src_y)
    {
        for (int k = 0; k < height; ++k) {
            Span<Rule>::run_blocks(rule, dst, dst + width, src, src_x, src_y + k);
            dst = next_row(dst, dst_pitch);
            src = next_row(src, src_pitch);
        }
    }
#endif

    template<typename Pixel> GUI_PIXEL_INLINE static Pixel* next_row(Pixel* row, std::ptrdiff_t pitch)
    {
        using Byte = std::conditional_t<std::is_const_v<Pixel>, const unsigned char, unsigned char>;
        return reinterpret_cast<Pixel*>(reinterpret_cast<Byte*>(row) + pitch);
    }
};

template<typename Rule> struct StretchSpan {
    GUI_PIXEL_INLINE static void run(const Rule& rule, std::uint16_t* dst, std::uint16_t* dst_end,
        const std::uint16_t* row, int position, int step, int src_y)
    {
        const auto count = dst_end - dst;
        for (std::ptrdiff_t i = 0; i < count; ++i, position += step) {
            const int x = position >> fixed_point_shift;
            dst[i] = rule.pixel(dst[i], row[x], x, src_y);
        }
    }
};

template<typename Rule, PixelReads reads> struct ShiftedSpan {
    GUI_PIXEL_INLINE static void run(const Rule& rule, std::uint16_t* dst, const std::uint16_t* row,
        int start, int count, int shift, int src_y)
    {
        if (reads == PixelReads::position || count <= 0
            || meets_source(dst, count, row, start >> shift, (start + count - 1) >> shift))
            shifted_pixels(rule, dst, row, start, count, shift, src_y);
        else
            shifted_apart(rule, dst, row, start, count, shift, src_y);
    }

#if GUI_PIXEL_X86
    [[gnu::target("avx2,avx512f,avx512bw")]] static void run_wide(const Rule& rule, std::uint16_t* dst,
        const std::uint16_t* row, int start, int count, int shift, int src_y)
    {
        if (reads == PixelReads::position || count <= 0
            || meets_source(dst, count, row, start >> shift, (start + count - 1) >> shift))
            shifted_pixels(rule, dst, row, start, count, shift, src_y);
        else
            shifted_wide(rule, dst, row, start, count, shift, src_y);
    }
#endif
};

template<typename Rule, PixelReads reads> struct WrappedSpan {
    GUI_PIXEL_INLINE static void run(const Rule& rule, std::uint16_t* dst, const std::uint16_t* row,
        int start, int count, int shift, int wrap_to, int wrap_at, int src_y)
    {
        // Every index the run can reach lies between the lower of its two starts and the
        // higher one plus the count.
        const int low = std::min(start, wrap_to), high = std::max(start, wrap_to) + count;
        if (reads == PixelReads::position || count <= 0
            || meets_source(dst, count, row, low >> shift, high >> shift))
            wrapped_pixels(rule, dst, row, start, count, shift, wrap_to, wrap_at, src_y);
        else
            wrapped_apart(rule, dst, row, start, count, shift, wrap_to, wrap_at, src_y);
    }

#if GUI_PIXEL_X86
    [[gnu::target("avx2,avx512f,avx512bw")]] static void run_wide(const Rule& rule, std::uint16_t* dst,
        const std::uint16_t* row, int start, int count, int shift, int wrap_to, int wrap_at, int src_y)
    {
        const int low = std::min(start, wrap_to), high = std::max(start, wrap_to) + count;
        if (reads == PixelReads::position || count <= 0
            || meets_source(dst, count, row, low >> shift, high >> shift))
            wrapped_pixels(rule, dst, row, start, count, shift, wrap_to, wrap_at, src_y);
        else
            wrapped_wide(rule, dst, row, start, count, shift, wrap_to, wrap_at, src_y);
    }
#endif
};

#if GUI_PIXEL_X86
// The source pixel of each pixel of a row, as the span loops reach them.
inline bool plan_row(pixel_blocks::RowPlan& plan, const GrowRuns& x, int shift)
{
    const int width = x.start_length + x.middle_length + x.end_length;
    if (width > pixel_blocks::RowPlan::most_pixels)
        return false;
    std::array<int, pixel_blocks::RowPlan::most_pixels> map;
    int j = 0;
    for (int k = 0; k < x.start_length; ++k)
        map[static_cast<std::size_t>(j++)] = (x.start_source + k) >> shift;
    for (int k = 0, index = x.middle_first; k < x.middle_length; ++k) {
        map[static_cast<std::size_t>(j++)] = index >> shift;
        index = index + 1 == x.wrap_at ? x.wrap_to : index + 1;
    }
    for (int k = 0; k < x.end_length; ++k)
        map[static_cast<std::size_t>(j++)] = (x.end_source + k) >> shift;
    return plan.plan(map.data(), width);
}

// Pictures are drawn again and again with the same runs, so plans are kept, apart for each
// thread that paints, in a table that the runs and the shift index; a plan depends on them
// alone. A frame draws a few score shapes of picture at most, and a kept plan is a hit for
// every one of them but where two meet in one place. The plan found last is tried first: the
// pictures of a frame come in runs of one shape (the cells of a list, the icons of a page).
inline const pixel_blocks::RowPlan* kept_row_plan(const GrowRuns& x, int shift)
{
    struct Kept {
        GrowRuns runs;
        int shift = -1;
        bool planned = false;
        pixel_blocks::RowPlan plan;
    };
    constexpr std::size_t kept = 32;
    struct Table {
        std::array<Kept, kept> slots;
        Kept* last = nullptr;
    };
    thread_local Table plans;
    Kept* found = plans.last;
    if (found == nullptr || found->shift != shift || found->runs != x) {
        // The slot only spreads the shapes; the runs themselves decide whether a kept plan is the
        // one. Two words of four parts each, mixed apart, keep the look-up off a chain of
        // multiplies.
        auto word = [](int a, int b, int c, int d) {
            auto part = [](int value, int at) {
                return static_cast<std::uint64_t>(static_cast<std::uint16_t>(value)) << at;
            };
            return part(a, 0) | part(b, 16) | part(c, 32) | part(d, 48);
        };
        const std::uint64_t mixed
            = (word(x.start_source, x.start_length, x.middle_first, x.middle_length) * 0x9E3779B97F4A7C15u)
            ^ ((word(x.wrap_to, x.wrap_at, x.end_source, x.end_length) + static_cast<std::uint64_t>(shift))
                * 0xC2B2AE3D27D4EB4Fu);
        found = &plans.slots[(mixed >> 59) % kept];
        if (found->shift != shift || found->runs != x) {
            found->runs = x;
            found->shift = shift;
            found->planned = plan_row(found->plan, x, shift);
        }
        plans.last = found;
    }
    return found->planned ? &found->plan : nullptr;
}
#endif

// One part of the rows of a picture: `length` rows from source index `first` on, the index
// going back to wrap_to where the next would reach wrap_at; a part not drawn is passed over.
struct RowPart {
    int first = 0;
    int length = 0;
    int wrap_to = 0;
    int wrap_at = 0;
    bool drawn = true;
};

// The start border's rows, the middle's, the end border's. A middle of no source length draws
// nothing.
using RowParts = std::array<RowPart, 3>;

inline RowParts row_parts(const GrowRuns& y)
{
    constexpr int never = std::numeric_limits<int>::max();
    return {RowPart {y.start_source, y.start_length, 0, never, true},
        RowPart {y.middle_first, y.middle_length, y.wrap_to, y.wrap_at, y.tiles()},
        RowPart {y.end_source, y.end_length, 0, never, true}};
}

// The rows of a picture drawn into a rectangle: destination row k at dst + k x dst_pitch bytes,
// from the source rows the y runs name (index >> shift), each row through the start border, the
// tiled middle and the end border of the x runs. The destination does not overlap the source.
template<typename Rule, PixelReads reads> struct GrowRows {
    template<bool Wide> struct Rows;

    GUI_PIXEL_INLINE static void run(const Rule& rule, std::uint16_t* dst, std::ptrdiff_t dst_pitch,
        const std::uint16_t* source, std::ptrdiff_t source_pitch, const GrowRuns& x, const GrowRuns& y,
        int shift)
    {
        walk<false>(rule, dst, dst_pitch, source, source_pitch, x, y, shift);
    }

#if GUI_PIXEL_X86
    [[gnu::target("avx2,avx512f,avx512bw")]] static void run_wide(const Rule& rule, std::uint16_t* dst,
        std::ptrdiff_t dst_pitch, const std::uint16_t* source, std::ptrdiff_t source_pitch, const GrowRuns& x,
        const GrowRuns& y, int shift)
    {
        walk<true>(rule, dst, dst_pitch, source, source_pitch, x, y, shift);
    }

    // One row in the 512-bit build. It is a function of that build, which the rows of any build
    // may call, so it is not forced inline into them.
    [[gnu::target("avx2,avx512f,avx512bw")]] static void draw_runs_wide(const Rule& rule, std::uint16_t* dst,
        const std::uint16_t* row, const GrowRuns& x, int shift, int source_y)
    {
        shifted_wide(rule, dst, row, x.start_source, x.start_length, shift, source_y);
        if (x.middle_length > 0 && x.tiles())
            wrapped_wide(rule, dst + x.start_length, row, x.middle_first, x.middle_length, shift, x.wrap_to,
                x.wrap_at, source_y);
        shifted_wide(
            rule, dst + x.start_length + x.middle_length, row, x.end_source, x.end_length, shift, source_y);
    }

    // The rows of every part, every row planned: one function of the 512-bit build for all of
    // them, whose blocks are made once for the whole picture, so that a row is its blocks' loads
    // and stores and nothing more. Kept apart from the walk, so that its loops have the
    // registers to themselves.
    [[gnu::target("avx2,avx512f,avx512bw"), gnu::noinline]] static void draw_planned_wide(
        const Rule& rule, Rows<true>& rows, const pixel_blocks::RowPlan& plan, const RowParts& parts)
    {
        if (!pixel_blocks::one_run(plan))
            planned_rows(rule, rows, plan.width, parts, pixel_blocks::RunBlocks {plan});
        else if (pixel_blocks::only_run(plan).permuted)
            planned_one_run<true>(rule, rows, plan, parts);
        else
            planned_one_run<false>(rule, rows, plan, parts);
    }

    template<bool RunPermuted>
    GUI_PIXEL_WIDE static void planned_one_run(
        const Rule& rule, Rows<true>& rows, const pixel_blocks::RowPlan& plan, const RowParts& parts)
    {
        using pixel_blocks::OneRunBlocks;
        if (plan.tail.permuted)
            planned_rows(rule, rows, plan.width, parts, OneRunBlocks<RunPermuted, true>(plan));
        else
            planned_rows(rule, rows, plan.width, parts, OneRunBlocks<RunPermuted, false>(plan));
    }

    template<typename Blocks>
    GUI_PIXEL_WIDE static void planned_rows(
        const Rule& rule, Rows<true>& rows, int width, const RowParts& parts, const Blocks& blocks)
    {
        if (rows.shift == 0)
            planned_rows_unshifted(rule, rows, parts, blocks);
        else
            planned_rows_shifted(rule, rows, width, parts, blocks);
    }

    // Unenlarged rows take one source row each, stretch by stretch of rows that follow each other
    // in the source; a row drawn from the same source row as the one above is drawn again, as
    // cheaply as it would be copied.
    template<typename Blocks>
    GUI_PIXEL_WIDE static void planned_rows_unshifted(
        const Rule& rule, Rows<true>& rows, const RowParts& parts, const Blocks& blocks)
    {
        const std::ptrdiff_t dst_pitch = rows.dst_pitch, source_pitch = rows.source_pitch;
        unsigned char* out = rows.out;
        for (const RowPart& part : parts) {
            if (!part.drawn) {
                out += part.length * dst_pitch;
                continue;
            }
            for (int index = part.first, left = part.length; left > 0;) {
                // Up to the row before wrap_at, or to the end when the index starts at or past it.
                const std::int64_t to_wrap = static_cast<std::int64_t>(part.wrap_at) - index;
                const int stretch = to_wrap <= 0 || to_wrap > left ? left : static_cast<int>(to_wrap);
                const unsigned char* in = rows.in + index * source_pitch;
                for (int k = 0; k < stretch; ++k, out += dst_pitch, in += source_pitch)
                    blocks(reinterpret_cast<const std::uint16_t*>(in),
                        RuleBlocks<Rule> {rule, reinterpret_cast<std::uint16_t*>(out), index + k});
                left -= stretch;
                index = stretch == to_wrap ? part.wrap_to : index + stretch;
            }
        }
        rows.out = out;
        rows.previous = -1;
    }

    template<typename Blocks>
    GUI_PIXEL_WIDE static void planned_rows_shifted(
        const Rule& rule, Rows<true>& rows, int width, const RowParts& parts, const Blocks& blocks)
    {
        // The walk's state in locals, which the stores into the rows cannot reach.
        const int shift = rows.shift;
        const bool reuse = rows.reuse;
        const std::ptrdiff_t dst_pitch = rows.dst_pitch, source_pitch = rows.source_pitch;
        const unsigned char* const in = rows.in;
        unsigned char* out = rows.out;
        int previous = rows.previous;
        for (const RowPart& part : parts) {
            if (!part.drawn) {
                out += part.length * dst_pitch;
                previous = -1;
                continue;
            }
            const int wrap_to = part.wrap_to, wrap_at = part.wrap_at;
            for (int k = 0, index = part.first; k < part.length; ++k) {
                const int source_y = index >> shift;
                auto* to = reinterpret_cast<std::uint16_t*>(out);
                if (reads == PixelReads::source && reuse && source_y == previous) {
                    copy_pixels(to, reinterpret_cast<const std::uint16_t*>(out - dst_pitch), width);
                } else {
                    const auto* row = reinterpret_cast<const std::uint16_t*>(in + source_y * source_pitch);
                    blocks(row, RuleBlocks<Rule> {rule, to, source_y});
                }
                previous = source_y;
                out += dst_pitch;
                index = index + 1 == wrap_at ? wrap_to : index + 1;
            }
        }
        rows.out = out;
        rows.previous = previous;
    }
#endif

    template<bool Wide>
    GUI_PIXEL_INLINE static void walk(const Rule& rule, std::uint16_t* dst, std::ptrdiff_t dst_pitch,
        const std::uint16_t* source, std::ptrdiff_t source_pitch, const GrowRuns& x, const GrowRuns& y,
        int shift)
    {
        // No lambda here: it would be compiled apart, outside the build of the vector unit.
        Rows<Wide> rows {rule, reinterpret_cast<unsigned char*>(dst), dst_pitch,
            reinterpret_cast<const unsigned char*>(source), source_pitch, x, shift};
        const RowParts parts = row_parts(y);
#if GUI_PIXEL_X86
        // The plan is looked up once for the whole picture and serves the rows of every part.
        if constexpr (Wide && reads != PixelReads::position) {
            if (worth_planning(x, y)) {
                if (const pixel_blocks::RowPlan* plan = kept_row_plan(x, shift)) {
                    draw_planned_wide(rule, rows, *plan, parts);
                    return;
                }
            }
        }
#endif
        for (const RowPart& part : parts) {
            if (!part.drawn) {
                rows.skip(part.length);
                continue;
            }
            for (int k = 0, index = part.first; k < part.length; ++k) {
                rows.draw(index);
                index = index + 1 == part.wrap_at ? part.wrap_to : index + 1;
            }
        }
    }

#if GUI_PIXEL_X86
    // A plan not kept yet costs about one pass over a row's pixels one at a time, and saves the
    // making of the runs' blocks on every row: it pays for rows that are many for their width.
    static bool worth_planning(const GrowRuns& x, const GrowRuns& y)
    {
        if (x.middle_length > 0 && !x.tiles())
            return false;
        const int rows = y.start_length + (y.tiles() ? y.middle_length : 0) + y.end_length;
        const int width = x.start_length + x.middle_length + x.end_length;
        return rows >= 2 && width <= 8 * rows;
    }

#endif

    template<bool Wide> struct Rows {
        const Rule& rule;
        unsigned char* out;
        std::ptrdiff_t dst_pitch;
        const unsigned char* in;
        std::ptrdiff_t source_pitch;
        const GrowRuns& x;
        int shift;
        int width = x.start_length + x.middle_length + x.end_length;
        // A rule of the source alone makes the same row from the same source row.
        bool reuse = reads == PixelReads::source && (x.middle_length == 0 || x.tiles());
        int previous = -1;

        GUI_PIXEL_INLINE void draw(int index)
        {
            const int source_y = index >> shift;
            auto* to = reinterpret_cast<std::uint16_t*>(out);
            if (reuse && source_y == previous) {
                copy_pixels(to, reinterpret_cast<const std::uint16_t*>(out - dst_pitch), width);
            } else {
                const auto* row = reinterpret_cast<const std::uint16_t*>(in + source_y * source_pitch);
                draw_row(to, row, source_y);
            }
            previous = source_y;
            out += dst_pitch;
        }

        GUI_PIXEL_INLINE void draw_row(std::uint16_t* to, const std::uint16_t* row, int source_y)
        {
#if GUI_PIXEL_X86
            if constexpr (Wide && reads != PixelReads::position) {
                draw_runs_wide(rule, to, row, x, shift, source_y);
                return;
            }
#endif
            draw_runs(rule, to, row, x, shift, source_y);
        }

        GUI_PIXEL_INLINE void skip(int count)
        {
            out += count * dst_pitch;
            previous = -1;
        }
    };

    GUI_PIXEL_INLINE static void draw_runs(const Rule& rule, std::uint16_t* dst, const std::uint16_t* row,
        const GrowRuns& x, int shift, int source_y)
    {
        if constexpr (reads == PixelReads::position) {
            shifted_pixels(rule, dst, row, x.start_source, x.start_length, shift, source_y);
            if (x.middle_length > 0 && x.tiles())
                wrapped_pixels(rule, dst + x.start_length, row, x.middle_first, x.middle_length, shift,
                    x.wrap_to, x.wrap_at, source_y);
            shifted_pixels(rule, dst + x.start_length + x.middle_length, row, x.end_source, x.end_length,
                shift, source_y);
        } else {
            shifted_apart(rule, dst, row, x.start_source, x.start_length, shift, source_y);
            if (x.middle_length > 0 && x.tiles())
                wrapped_apart(rule, dst + x.start_length, row, x.middle_first, x.middle_length, shift,
                    x.wrap_to, x.wrap_at, source_y);
            shifted_apart(rule, dst + x.start_length + x.middle_length, row, x.end_source, x.end_length,
                shift, source_y);
        }
    }
};

#undef GUI_PIXEL_INLINE

} // namespace pixel_loops

} // namespace gui
