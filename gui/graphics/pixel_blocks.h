#pragma once

// Blocks of 32 pixels of enlarged and tiled runs, made in the registers of a 512-bit vector
// unit: each block is one permutation of the source pixels it needs, held in one register or
// two. Every function here is built for that unit alone and is called only by code that is.

#include "gui/graphics/pixel_isa.h"

#if GUI_PIXEL_X86

#include <algorithm>
#include <array>
#include <cstdint>
#include <immintrin.h>

#define GUI_PIXEL_WIDE [[gnu::target("avx2,avx512f,avx512bw"), gnu::always_inline]] inline

namespace gui::pixel_blocks {

inline constexpr int lanes = 32;
// The widest shift whose runs are made here; a block of 32 pixels then reads at most 17 source
// pixels.
inline constexpr int widest_shift = 4;
// Source pixels the two registers of a tile hold.
inline constexpr int tile_register_pixels = 64;

// Lane k of the first block of a tile of `period` indices holds k mod period; from 32 on that
// is k itself.
using TileLanes = std::array<std::array<std::uint16_t, lanes>, lanes + 1>;
constexpr TileLanes tile_lanes()
{
    TileLanes table {};
    for (int period = 1; period <= lanes; ++period)
        for (int k = 0; k < lanes; ++k)
            table[static_cast<std::size_t>(period)][static_cast<std::size_t>(k)]
                = static_cast<std::uint16_t>(k % period);
    return table;
}
alignas(64) inline constexpr TileLanes first_lanes = tile_lanes();

GUI_PIXEL_WIDE __mmask32 first_lanes_of(int n)
{
    return _cvtu32_mask32(n >= lanes ? ~0u : n <= 0 ? 0u : (1u << n) - 1u);
}

// The tile indices of a block's lanes moved on by a step, each kept below the period; both the
// index and the step are below it already. Of index + step and index + step - period, the one
// below the period is the lower as unsigned words, so no compare waits between the steps.
struct TileStep {
    __m512i step {};
    __m512i step_less_period {};
};

GUI_PIXEL_WIDE TileStep tile_step(int step, int period)
{
    return {
        _mm512_set1_epi16(static_cast<short>(step)), _mm512_set1_epi16(static_cast<short>(step - period))};
}

GUI_PIXEL_WIDE __m512i advance(__m512i index, const TileStep& by)
{
    return _mm512_min_epu16(_mm512_add_epi16(index, by.step), _mm512_add_epi16(index, by.step_less_period));
}

// The pixels of a tile's lanes: its indices, in 1/2^shift pixels from the source pixel the
// registers start at, taken from the two registers. At shift 0 the indices are the pixels'.
struct TileRegisters {
    __m512i low {};
    __m512i high {};
    __m512i part {};
    __m128i shift {};
};

template<bool Enlarged> GUI_PIXEL_WIDE __m512i tile_pixels(const TileRegisters& tile, __m512i tile_index)
{
    if constexpr (Enlarged)
        tile_index = _mm512_srl_epi16(_mm512_add_epi16(tile_index, tile.part), tile.shift);
    return _mm512_permutex2var_epi16(tile.low, tile_index, tile.high);
}

// Whether the source pixels of a tile of `period` indices from wrap_to fit its two registers.
inline bool tile_fits(int wrap_to, int period, int shift)
{
    return shift >= 0 && shift <= widest_shift && period > 0
        && (((wrap_to & ((1 << shift) - 1)) + period - 1) >> shift) + 1 <= tile_register_pixels;
}

// Hands put(i, block) the blocks of out[j] = row[(first + j) >> shift] for j < count, block i
// holding out[i .. i + 31] (the last one perhaps in part). Blocks begin on whole source pixels
// (32 is a multiple of 2^shift), so the permutation is the same for all; each reads its source
// with a masked load that reads nothing past the pixels it needs.
template<typename Put>
GUI_PIXEL_WIDE void widen_blocks(const std::uint16_t* row, int first, int count, int shift, const Put& put)
{
    const __m128i by = _mm_cvtsi32_si128(shift);
    const int part = first & ((1 << shift) - 1);
    const __m512i index = _mm512_srl_epi16(_mm512_add_epi16(_mm512_load_si512(first_lanes[lanes].data()),
                                               _mm512_set1_epi16(static_cast<short>(part))),
        by);
    const int last = (first + count - 1) >> shift;
    const int per_block = ((part + lanes - 1) >> shift) + 1;
    for (int i = 0; i < count; i += lanes) {
        const int base = (first + i) >> shift;
        const __m512i source
            = _mm512_maskz_loadu_epi16(first_lanes_of(std::min(per_block, last - base + 1)), row + base);
        put(i, _mm512_permutexvar_epi16(index, source));
    }
}

// Hands put(i, block) the blocks of a tile's lanes from `even` on. A period that divides 32
// makes the same block throughout; any other moves the lanes' tile indices on by 32 mod period
// each time, in two chains that do not wait for each other.
template<bool Enlarged, typename Put>
GUI_PIXEL_WIDE void walk_tile(const TileRegisters& tile, __m512i even, int period, int count, const Put& put)
{
    if (lanes % period == 0) {
        const __m512i same = tile_pixels<Enlarged>(tile, even);
        for (int i = 0; i < count; i += lanes)
            put(i, same);
        return;
    }
    __m512i odd = advance(even, tile_step(lanes % period, period));
    const TileStep step2 = tile_step(2 * lanes % period, period);
    int i = 0;
    for (; i + 2 * lanes <= count; i += 2 * lanes) {
        put(i, tile_pixels<Enlarged>(tile, even));
        put(i + lanes, tile_pixels<Enlarged>(tile, odd));
        even = advance(even, step2);
        odd = advance(odd, step2);
    }
    if (i < count)
        put(i, tile_pixels<Enlarged>(tile, even));
    if (i + lanes < count)
        put(i + lanes, tile_pixels<Enlarged>(tile, odd));
}

// Hands put(i, block) the blocks of out[j] = row[(wrap_to + (phase + j) mod period) >> shift]
// for j < count: the tile of `period` indices from wrap_to over and over, entered `phase`
// indices in (below the period). The tile must fit its registers (tile_fits).
template<typename Put>
GUI_PIXEL_WIDE void tile_blocks(
    const std::uint16_t* row, int wrap_to, int period, int phase, int count, int shift, const Put& put)
{
    const int part = wrap_to & ((1 << shift) - 1);
    const int base = wrap_to >> shift;
    const int span = ((part + period - 1) >> shift) + 1;
    const TileRegisters tile {_mm512_maskz_loadu_epi16(first_lanes_of(span), row + base),
        span > lanes ? _mm512_maskz_loadu_epi16(first_lanes_of(span - lanes), row + base + lanes)
                     : _mm512_setzero_si512(),
        _mm512_set1_epi16(static_cast<short>(part)), _mm_cvtsi32_si128(shift)};
    __m512i even = _mm512_load_si512(first_lanes[static_cast<std::size_t>(std::min(period, lanes))].data());
    if (phase > 0)
        even = advance(even, tile_step(phase, period));
    if (shift == 0)
        walk_tile<false>(tile, even, period, count, put);
    else
        walk_tile<true>(tile, even, period, count, put);
}

// Stores the blocks into `count` pixels from out: exactly those, or on to the end of the last
// block when `whole_blocks`, for a buffer that is read back in whole blocks.
struct StoreBlocks {
    std::uint16_t* out = nullptr;
    int count = 0;
    bool whole_blocks = false;

    GUI_PIXEL_WIDE void operator()(int i, __m512i pixels) const
    {
        if (whole_blocks || count - i >= lanes)
            _mm512_storeu_si512(out + i, pixels);
        else
            _mm512_mask_storeu_epi16(out + i, first_lanes_of(count - i), pixels);
    }
};

// The blocks of one destination row of a picture, planned once for all its rows: out[j] =
// row[map[j]] for j < width, where the row reads at most two registers of source pixels from
// `base` on. A block whose pixels lie side by side in the source is read as it lies; any other is
// one permutation of the registers, and blocks of the same permutation share it.
struct RowPlan {
    static constexpr int most_blocks = 16;
    static constexpr int most_pixels = most_blocks * lanes;

    int width = 0;
    int base = 0;
    int span = 0;
    int blocks = 0;
    int permutations = 0;
    // For each block, the source pixel from base it reads on from, or -1 for a permutation.
    std::array<int, most_blocks> straight {};
    std::array<int, most_blocks> permutation_of {};
    // Left unset until planned: a plan is made on the stack for every picture drawn.
    alignas(64) std::array<std::array<std::uint16_t, lanes>, most_blocks> index;

    // Plans a row from the source pixel of each destination pixel; false when the row is too
    // wide or reads from too far apart to be held in two registers.
    bool plan(const int* map, int count)
    {
        if (count <= 0 || count > most_pixels)
            return false;
        const auto [low, high] = std::minmax_element(map, map + count);
        if (*high - *low >= tile_register_pixels)
            return false;
        width = count;
        base = *low;
        span = *high - *low + 1;
        blocks = (count + lanes - 1) / lanes;
        permutations = 0;
        for (int b = 0; b < blocks; ++b)
            plan_block(b, map + b * lanes, std::min(lanes, count - b * lanes));
        return true;
    }

private:
    void plan_block(int b, const int* map, int n)
    {
        const auto block = static_cast<std::size_t>(b);
        straight[block] = map[0] - base;
        for (int k = 1; k < n; ++k)
            if (map[k] != map[0] + k)
                straight[block] = -1;
        if (straight[block] >= 0)
            return;
        std::array<std::uint16_t, lanes> lanes_of {};
        for (int k = 0; k < n; ++k)
            lanes_of[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(map[k] - base);
        int p = 0;
        while (p < permutations && index[static_cast<std::size_t>(p)] != lanes_of)
            ++p;
        if (p == permutations)
            index[static_cast<std::size_t>(permutations++)] = lanes_of;
        permutation_of[block] = p;
    }
};

// Hands put(i, block) the blocks of a planned row of source pixels from `row`. A permutation is
// made once for a run of blocks that share it, as every block of a tile that divides 32 does.
template<typename Put>
GUI_PIXEL_WIDE void planned_blocks(const RowPlan& plan, const std::uint16_t* row, const Put& put)
{
    const std::uint16_t* from = row + plan.base;
    __m512i low = _mm512_setzero_si512(), high = _mm512_setzero_si512();
    if (plan.permutations > 0) {
        low = _mm512_maskz_loadu_epi16(first_lanes_of(plan.span), from);
        if (plan.span > lanes)
            high = _mm512_maskz_loadu_epi16(first_lanes_of(plan.span - lanes), from + lanes);
    }
    __m512i made = _mm512_setzero_si512();
    int made_from = -1;
    for (int b = 0; b < plan.blocks; ++b) {
        const auto block = static_cast<std::size_t>(b);
        const int i = b * lanes;
        if (plan.straight[block] >= 0) {
            put(i, _mm512_maskz_loadu_epi16(first_lanes_of(plan.width - i), from + plan.straight[block]));
            continue;
        }
        const int p = plan.permutation_of[block];
        if (p != made_from) {
            made = _mm512_permutex2var_epi16(
                low, _mm512_load_si512(plan.index[static_cast<std::size_t>(p)].data()), high);
            made_from = p;
        }
        put(i, made);
    }
}

} // namespace gui::pixel_blocks

#endif
