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

// The mask of the first n lanes of a block.
constexpr unsigned lanes_below(int n)
{
    return n >= lanes ? ~0u : n <= 0 ? 0u : (1u << n) - 1u;
}

GUI_PIXEL_WIDE __mmask32 first_lanes_of(int n)
{
    return _cvtu32_mask32(lanes_below(n));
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

// The registers of an enlarged tile of at most 64 indices made once into the pixels of its
// indices, so that its blocks are permutations of them alone, as at shift 0.
GUI_PIXEL_WIDE TileRegisters widened(const TileRegisters& tile)
{
    const __m512i first = _mm512_load_si512(first_lanes[lanes].data());
    const __m512i second = _mm512_add_epi16(first, _mm512_set1_epi16(lanes));
    return {
        tile_pixels<true>(tile, first), tile_pixels<true>(tile, second), _mm512_setzero_si512(), tile.shift};
}

// Whether the source pixels of a tile of `period` indices from wrap_to fit its two registers.
inline bool tile_fits(int wrap_to, int period, int shift)
{
    return shift >= 0 && shift <= widest_shift && period > 0
        && (((wrap_to & ((1 << shift) - 1)) + period - 1) >> shift) + 1 <= tile_register_pixels;
}

// Hands put the blocks of out[j] = row[(first + j) >> shift] for j < count: whole(i, block) for
// the 32 pixels from i, part(i, block, lanes) for the lanes of a last block that is not whole.
// Blocks begin on whole source pixels (32 is a multiple of 2^shift), so the permutation is the
// same for all; each reads its source with a masked load that reads nothing past the pixels it
// needs.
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
    const __mmask32 block_lanes = first_lanes_of(per_block);
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        put.whole(i,
            _mm512_permutexvar_epi16(
                index, _mm512_maskz_loadu_epi16(block_lanes, row + ((first + i) >> shift))));
    if (i < count) {
        const int base = (first + i) >> shift;
        const __m512i source = _mm512_maskz_loadu_epi16(first_lanes_of(last - base + 1), row + base);
        put.part(i, _mm512_permutexvar_epi16(index, source), first_lanes_of(count - i));
    }
}

// n mod period for n of 32 and 64, from a table: the set-up of every tiled row needs both, and a
// division is a good part of a short row's time.
using LanesRest = std::array<std::array<std::uint8_t, 2 * lanes + 1>, 2>;
constexpr LanesRest lanes_rests()
{
    LanesRest table {};
    for (int period = 1; period <= 2 * lanes; ++period) {
        table[0][static_cast<std::size_t>(period)] = static_cast<std::uint8_t>(lanes % period);
        table[1][static_cast<std::size_t>(period)] = static_cast<std::uint8_t>(2 * lanes % period);
    }
    return table;
}
inline constexpr LanesRest lanes_rest = lanes_rests();

// blocks x 32 mod period, for one or two blocks and a period of at least 1.
inline int blocks_rest(int blocks, int period)
{
    const int n = blocks * lanes;
    return period > n ? n
                      : lanes_rest[static_cast<std::size_t>(blocks - 1)][static_cast<std::size_t>(period)];
}

// Hands put the blocks of a tile's lanes from `even` on, whole(i, block) for whole ones and
// part(i, block, lanes) for a last one that is not. A period that divides 32 makes the same
// block throughout; any other moves the lanes' tile indices on by 32 mod period each time, in
// two chains that do not wait for each other.
template<bool Enlarged, typename Put>
GUI_PIXEL_WIDE void walk_tile(const TileRegisters& tile, __m512i even, int period, int count, const Put& put)
{
    const int whole = count & ~(lanes - 1);
    const int step = blocks_rest(1, period);
    if (step == 0) {
        const __m512i same = tile_pixels<Enlarged>(tile, even);
        for (int i = 0; i < whole; i += lanes)
            put.whole(i, same);
        if (whole < count)
            put.part(whole, same, first_lanes_of(count - whole));
        return;
    }
    __m512i odd = advance(even, tile_step(step, period));
    const TileStep step2 = tile_step(blocks_rest(2, period), period);
    int i = 0;
    for (; i + 2 * lanes <= whole; i += 2 * lanes) {
        put.whole(i, tile_pixels<Enlarged>(tile, even));
        put.whole(i + lanes, tile_pixels<Enlarged>(tile, odd));
        even = advance(even, step2);
        odd = advance(odd, step2);
    }
    if (i < whole) {
        put.whole(i, tile_pixels<Enlarged>(tile, even));
        even = odd;
        i += lanes;
    }
    if (i < count)
        put.part(i, tile_pixels<Enlarged>(tile, even), first_lanes_of(count - i));
}

// The permutation indices of the blocks of a tile that does not divide 32, from a phase on,
// kept for the rows that follow: the rows of a tiled picture make the same ones over and over,
// and a block whose index is loaded as it is needs no step of its own. Indices of a tile too
// long for the registers of its pixels are those of the source pixels, already enlarged.
struct TileIndices {
    static constexpr int most_blocks = 16;
    static constexpr int most_pixels = most_blocks * lanes;

    // The period, phase, part of a source pixel and shift the indices were made for, in one
    // word of 32 bits: a tile that fits its registers has at most 64 << widest_shift indices.
    std::uint32_t made_for = ~0u;
    int blocks = 0;
    // Set whole from the start, so that each thread's indices need no guard to be made.
    alignas(64) std::array<std::uint16_t, most_pixels> index {};

    static std::uint32_t key(int period, int phase, int part, int shift)
    {
        static_assert(tile_register_pixels << widest_shift < 1 << 11 && widest_shift < 8);
        return static_cast<std::uint32_t>(period) | static_cast<std::uint32_t>(phase) << 11
            | static_cast<std::uint32_t>(part) << 22 | static_cast<std::uint32_t>(shift) << 26;
    }
};

// The tile indices of the lanes of a first block entered `phase` indices in.
GUI_PIXEL_WIDE __m512i first_tile_lanes(int period, int phase)
{
    const __m512i first
        = _mm512_load_si512(first_lanes[static_cast<std::size_t>(std::min(period, lanes))].data());
    return phase > 0 ? advance(first, tile_step(phase, period)) : first;
}

// The indices of the first `blocks` blocks of a tile entered `phase` indices in, kept for each
// thread that paints; made again only when the tile, its phase or the blocks asked change.
template<bool Enlarged>
GUI_PIXEL_WIDE const TileIndices& kept_tile_indices(
    const TileRegisters& tile, int period, int phase, int part, int shift, int blocks)
{
    thread_local TileIndices kept;
    const std::uint32_t key = TileIndices::key(period, phase, part, shift);
    if (kept.made_for != key || kept.blocks < blocks) {
        const TileStep by = tile_step(blocks_rest(1, period), period);
        __m512i index = first_tile_lanes(period, phase);
        for (int b = 0; b < blocks; ++b) {
            __m512i made = index;
            if constexpr (Enlarged)
                made = _mm512_srl_epi16(_mm512_add_epi16(index, tile.part), tile.shift);
            _mm512_store_si512(kept.index.data() + b * lanes, made);
            index = advance(index, by);
        }
        kept.made_for = key;
        kept.blocks = blocks;
    }
    return kept;
}

// Hands put the blocks of a tile from its kept indices, each one permutation of the two
// registers, which hold pixels at the indices' resolution.
template<typename Put>
GUI_PIXEL_WIDE void kept_blocks(const TileRegisters& tile, const TileIndices& kept, int count, const Put& put)
{
    const std::uint16_t* index = kept.index.data();
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        put.whole(i, _mm512_permutex2var_epi16(tile.low, _mm512_load_si512(index + i), tile.high));
    if (i < count)
        put.part(i, _mm512_permutex2var_epi16(tile.low, _mm512_load_si512(index + i), tile.high),
            first_lanes_of(count - i));
}

// Hands put the blocks of out[j] = row[(wrap_to + (phase + j) mod period) >> shift] for
// j < count, whole and in part as walk_tile does: the tile of `period` indices from wrap_to over
// and over, entered `phase` indices in (below the period). The tile must fit its registers
// (tile_fits).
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
    const bool enlarged = shift > 0 && period > tile_register_pixels;
    if (blocks_rest(1, period) != 0 && count <= TileIndices::most_pixels) {
        const int blocks = (count + lanes - 1) / lanes;
        if (enlarged)
            kept_blocks(tile, kept_tile_indices<true>(tile, period, phase, part, shift, blocks), count, put);
        else
            kept_blocks(shift == 0 ? tile : widened(tile),
                kept_tile_indices<false>(tile, period, phase, part, shift, blocks), count, put);
        return;
    }
    const __m512i even = first_tile_lanes(period, phase);
    if (shift == 0)
        walk_tile<false>(tile, even, period, count, put);
    else if (!enlarged)
        walk_tile<false>(widened(tile), even, period, count, put);
    else
        walk_tile<true>(tile, even, period, count, put);
}

// Stores the blocks into pixels from out: exactly those, or on to the end of the last block when
// `whole_blocks`, for a buffer that is read back in whole blocks.
struct StoreBlocks {
    std::uint16_t* out = nullptr;
    bool whole_blocks = false;

    GUI_PIXEL_WIDE void whole(int i, __m512i pixels) const { _mm512_storeu_si512(out + i, pixels); }

    GUI_PIXEL_WIDE void part(int i, __m512i pixels, __mmask32 covered) const
    {
        if (whole_blocks)
            _mm512_storeu_si512(out + i, pixels);
        else
            _mm512_mask_storeu_epi16(out + i, covered, pixels);
    }
};

// The blocks of one destination row of a picture, planned once for all its rows: out[j] =
// row[map[j]] for j < width, where the row reads at most two registers of source pixels from
// `base` on. The whole blocks are runs of like blocks: side by side in the source, read as they
// lie, or one permutation of the registers that every block of the run stores. A last block that
// is not whole comes apart with the lanes it covers. All masks and offsets are made here, so a
// row is loads, permutations and stores alone.
struct RowPlan {
    static constexpr int most_blocks = 16;
    static constexpr int most_pixels = most_blocks * lanes;

    struct BlockRun {
        // The first destination pixel and the number of blocks.
        int out = 0;
        int blocks = 0;
        // For a run read as it lies, the source pixel from base it starts at; for a permutation,
        // the index of its lanes.
        int from = 0;
        bool permuted = false;
    };

    int width = 0;
    int base = 0;
    int runs = 0;
    int permutations = 0;
    __mmask32 low_lanes = 0;
    __mmask32 high_lanes = 0;
    __mmask32 tail_lanes = 0;
    std::array<BlockRun, most_blocks> run {};
    BlockRun tail {};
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
        const int span = *high - *low + 1;
        low_lanes = lanes_below(span);
        high_lanes = lanes_below(span - lanes);
        runs = 0;
        permutations = 0;
        for (int i = 0; i + lanes <= count; i += lanes)
            join(plan_block(i, map + i, lanes));
        const int left = count % lanes;
        tail = left > 0 ? plan_block(count - left, map + count - left, left) : BlockRun {};
        tail_lanes = lanes_below(left);
        return true;
    }

private:
    BlockRun plan_block(int out, const int* map, int n)
    {
        bool straight = true;
        for (int k = 1; k < n; ++k)
            straight = straight && map[k] == map[0] + k;
        if (straight)
            return {out, 1, map[0] - base, false};
        std::array<std::uint16_t, lanes> lanes_of {};
        for (int k = 0; k < n; ++k)
            lanes_of[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(map[k] - base);
        int p = 0;
        while (p < permutations && index[static_cast<std::size_t>(p)] != lanes_of)
            ++p;
        if (p == permutations)
            index[static_cast<std::size_t>(permutations++)] = lanes_of;
        return {out, 1, p, true};
    }

    // A whole block goes on the run before it when it reads on from where that run ends, or
    // makes the same permutation.
    void join(const BlockRun& block)
    {
        if (runs > 0) {
            BlockRun& last = run[static_cast<std::size_t>(runs - 1)];
            const bool follows
                = last.permuted ? block.from == last.from : block.from == last.from + last.blocks * lanes;
            if (last.permuted == block.permuted && follows) {
                ++last.blocks;
                return;
            }
        }
        run[static_cast<std::size_t>(runs++)] = block;
    }
};

// A block of a planned row: its permutation of the registers, or its lanes read as they lie.
GUI_PIXEL_WIDE __m512i made_block(const RowPlan& plan, const RowPlan::BlockRun& block,
    const std::uint16_t* from, __m512i low, __m512i high, __mmask32 lanes_read)
{
    if (block.permuted)
        return _mm512_permutex2var_epi16(
            low, _mm512_load_si512(plan.index[static_cast<std::size_t>(block.from)].data()), high);
    return _mm512_maskz_loadu_epi16(lanes_read, from + block.from);
}

// Hands put the blocks of a planned row of source pixels from `row`: whole(i, block) for the 32
// pixels from i, part(i, block, lanes) for the lanes of a last block that is not whole. A
// permutation is made once for a run of blocks that share it, as every block of a tile that
// divides 32 does.
template<typename Put>
GUI_PIXEL_WIDE void planned_blocks(const RowPlan& plan, const std::uint16_t* row, const Put& put)
{
    const std::uint16_t* from = row + plan.base;
    __m512i low = _mm512_setzero_si512(), high = _mm512_setzero_si512();
    if (plan.permutations > 0) {
        low = _mm512_maskz_loadu_epi16(plan.low_lanes, from);
        high = _mm512_maskz_loadu_epi16(plan.high_lanes, from + lanes);
    }
    for (int r = 0; r < plan.runs; ++r) {
        const RowPlan::BlockRun& run = plan.run[static_cast<std::size_t>(r)];
        const int end = run.out + run.blocks * lanes;
        if (run.permuted) {
            const __m512i made = made_block(plan, run, from, low, high, ~0u);
            for (int i = run.out; i < end; i += lanes)
                put.whole(i, made);
        } else {
            const std::uint16_t* in = from + run.from - run.out;
            for (int i = run.out; i < end; i += lanes)
                put.whole(i, _mm512_loadu_si512(in + i));
        }
    }
    if (plan.tail_lanes != 0)
        put.part(
            plan.tail.out, made_block(plan, plan.tail, from, low, high, plan.tail_lanes), plan.tail_lanes);
}

// The blocks of a planned row of one run of whole blocks and a last block at most, as the rows
// of a picture drawn whole and of a tile that divides 32 are: its masks, offsets and
// permutations in registers for all the rows of the picture, and whether each part is read as
// it lies or permuted known when it is compiled, so that a row is loads, permutations and
// stores alone.
inline bool one_run(const RowPlan& plan)
{
    return plan.runs <= 1;
}

inline RowPlan::BlockRun only_run(const RowPlan& plan)
{
    return plan.runs > 0 ? plan.run[0] : RowPlan::BlockRun {};
}

template<bool RunPermuted, bool TailPermuted> struct OneRunBlocks {
    static constexpr bool loads_registers = RunPermuted || TailPermuted;
    const std::ptrdiff_t base;
    const __mmask32 low_lanes;
    const __mmask32 high_lanes;
    const int end;
    const std::ptrdiff_t run_from;
    const __m512i run_index;
    const __mmask32 tail_lanes;
    const std::ptrdiff_t tail_from;
    const __m512i tail_index;

    GUI_PIXEL_WIDE static __m512i index_of(const RowPlan& plan, const RowPlan::BlockRun& block)
    {
        return block.permuted ? _mm512_load_si512(plan.index[static_cast<std::size_t>(block.from)].data())
                              : _mm512_setzero_si512();
    }

    GUI_PIXEL_WIDE explicit OneRunBlocks(const RowPlan& plan)
        : base(plan.base)
        , low_lanes(plan.low_lanes)
        , high_lanes(plan.high_lanes)
        , end(only_run(plan).blocks * lanes)
        , run_from(only_run(plan).from)
        , run_index(index_of(plan, only_run(plan)))
        , tail_lanes(plan.tail_lanes)
        , tail_from(plan.tail.from)
        , tail_index(index_of(plan, plan.tail))
    {
    }

    template<typename Put> GUI_PIXEL_WIDE void operator()(const std::uint16_t* row, const Put& put) const
    {
        const std::uint16_t* from = row + base;
        __m512i low = _mm512_setzero_si512(), high = _mm512_setzero_si512();
        if constexpr (loads_registers) {
            low = _mm512_maskz_loadu_epi16(low_lanes, from);
            high = _mm512_maskz_loadu_epi16(high_lanes, from + lanes);
        }
        if constexpr (RunPermuted) {
            const __m512i made = _mm512_permutex2var_epi16(low, run_index, high);
            for (int i = 0; i < end; i += lanes)
                put.whole(i, made);
        } else {
            for (int i = 0; i < end; i += lanes)
                put.whole(i, _mm512_loadu_si512(from + run_from + i));
        }
        if constexpr (TailPermuted)
            put.part(end, _mm512_permutex2var_epi16(low, tail_index, high), tail_lanes);
        else if (tail_lanes != 0)
            put.part(end, _mm512_maskz_loadu_epi16(tail_lanes, from + tail_from), tail_lanes);
    }
};

// The blocks of any planned row, from the plan's runs.
struct RunBlocks {
    const RowPlan& plan;

    template<typename Put> GUI_PIXEL_WIDE void operator()(const std::uint16_t* row, const Put& put) const
    {
        planned_blocks(plan, row, put);
    }
};

} // namespace gui::pixel_blocks

#endif
