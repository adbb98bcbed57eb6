#include "gui/graphics/pixel_isa.h"

#include "gui/graphics/pixel_loops.h"

#include <array>

#if GUI_PIXEL_X86
#include <immintrin.h>
#endif

namespace gui {

namespace {

#if GUI_PIXEL_X86
// Lane k of the first vector of a tile of `period` indices holds k mod period; from 32 on that
// is k itself.
constexpr int lane_count = 32;
using TileLanes = std::array<std::array<std::uint16_t, lane_count>, lane_count + 1>;
constexpr TileLanes tile_lanes()
{
    TileLanes lanes {};
    for (int period = 1; period <= lane_count; ++period)
        for (int k = 0; k < lane_count; ++k)
            lanes[static_cast<std::size_t>(period)][static_cast<std::size_t>(k)]
                = static_cast<std::uint16_t>(k % period);
    return lanes;
}
alignas(64) constexpr TileLanes first_lanes = tile_lanes();

// The widest shift whose runs the vector unit makes; a block of 32 pixels then reads at most 17
// source pixels.
constexpr int widest_shift = 4;
// Source pixels the two registers of a tile hold.
constexpr int tile_register_pixels = 64;

[[gnu::target("avx2,avx512f,avx512bw"), gnu::always_inline]] inline __mmask32 first_lanes_of(int n)
{
    return _cvtu32_mask32(n >= lane_count ? ~0u : n <= 0 ? 0u : (1u << n) - 1u);
}

// The tile indices of a vector's lanes moved on by step, each kept below the period.
[[gnu::target("avx2,avx512f,avx512bw"), gnu::always_inline]] inline __m512i advance(
    __m512i index, __m512i step, __m512i period)
{
    index = _mm512_add_epi16(index, step);
    return _mm512_mask_sub_epi16(index, _mm512_cmpge_epu16_mask(index, period), index, period);
}

[[gnu::target("avx2,avx512f,avx512bw"), gnu::always_inline]] inline void store_block(
    std::uint16_t* out, int left, __m512i pixels, RunEnd end)
{
    if (left >= lane_count || end == RunEnd::whole_blocks)
        _mm512_storeu_si512(out, pixels);
    else
        _mm512_mask_storeu_epi16(out, first_lanes_of(left), pixels);
}

// The pixels of a tile's lanes: its indices, in 1/2^shift pixels from the source pixel the
// registers start at, taken from the two registers.
[[gnu::target("avx2,avx512f,avx512bw"), gnu::always_inline]] inline __m512i tile_pixels(
    __m512i low, __m512i high, __m512i tile_index, __m512i part, __m128i shift)
{
    return _mm512_permutex2var_epi16(low, _mm512_srl_epi16(_mm512_add_epi16(tile_index, part), shift), high);
}

// Every block of 32 pixels out is one permutation of the source pixels it needs, read with a
// masked load that reads nothing past them. Blocks begin on whole source pixels (32 is a
// multiple of 2^shift), so the permutation is the same for all.
[[gnu::target("avx2,avx512f,avx512bw")]] void widen_run_avx512(
    std::uint16_t* out, int count, const std::uint16_t* row, int first, int shift, RunEnd end)
{
    const __m128i by = _mm_cvtsi32_si128(shift);
    const int part = first & ((1 << shift) - 1);
    const __m512i index = _mm512_srl_epi16(_mm512_add_epi16(_mm512_load_si512(first_lanes[lane_count].data()),
                                               _mm512_set1_epi16(static_cast<short>(part))),
        by);
    const int last = (first + count - 1) >> shift;
    const int per_block = ((part + lane_count - 1) >> shift) + 1;
    for (int i = 0; i < count; i += lane_count) {
        const int base = (first + i) >> shift;
        const __m512i source
            = _mm512_maskz_loadu_epi16(first_lanes_of(std::min(per_block, last - base + 1)), row + base);
        store_block(out + i, count - i, _mm512_permutexvar_epi16(index, source), end);
    }
}

// The tile's source pixels sit in two registers; every 32 pixels out are one permutation of
// them. A period that divides 32 makes the same 32 pixels throughout; any other moves the
// lanes' tile indices on by 32 mod period each time, in two chains that do not wait for each
// other.
[[gnu::target("avx2,avx512f,avx512bw")]] void repeat_tile_avx512(
    std::uint16_t* out, int count, const std::uint16_t* row, int wrap_to, int period, int shift, RunEnd end)
{
    const __m128i by = _mm_cvtsi32_si128(shift);
    const int part = wrap_to & ((1 << shift) - 1);
    const int base = wrap_to >> shift;
    const int span = ((part + period - 1) >> shift) + 1;
    const __m512i low = _mm512_maskz_loadu_epi16(first_lanes_of(span), row + base);
    const __m512i high = span > lane_count
        ? _mm512_maskz_loadu_epi16(first_lanes_of(span - lane_count), row + base + lane_count)
        : _mm512_setzero_si512();
    const __m512i top = _mm512_set1_epi16(static_cast<short>(period));
    const __m512i offset = _mm512_set1_epi16(static_cast<short>(part));
    __m512i even
        = _mm512_load_si512(first_lanes[static_cast<std::size_t>(std::min(period, lane_count))].data());
    int i = 0;
    if (lane_count % period == 0) {
        const __m512i same = tile_pixels(low, high, even, offset, by);
        for (; i + lane_count <= count; i += lane_count)
            _mm512_storeu_si512(out + i, same);
        if (i < count)
            store_block(out + i, count - i, same, end);
        return;
    }
    __m512i odd = advance(even, _mm512_set1_epi16(static_cast<short>(lane_count % period)), top);
    const __m512i step2 = _mm512_set1_epi16(static_cast<short>(2 * lane_count % period));
    for (; i + 2 * lane_count <= count; i += 2 * lane_count) {
        _mm512_storeu_si512(out + i, tile_pixels(low, high, even, offset, by));
        _mm512_storeu_si512(out + i + lane_count, tile_pixels(low, high, odd, offset, by));
        even = advance(even, step2, top);
        odd = advance(odd, step2, top);
    }
    // At most one whole block and a part of one are left.
    if (i + lane_count <= count) {
        _mm512_storeu_si512(out + i, tile_pixels(low, high, even, offset, by));
        i += lane_count;
        even = odd;
    }
    if (i < count)
        store_block(out + i, count - i, tile_pixels(low, high, even, offset, by), end);
}
#endif

// A tile's first indices, then copies of what is already written, doubling the run each time.
void repeat_tile_plain(
    std::uint16_t* out, int count, const std::uint16_t* row, int wrap_to, int period, int shift)
{
    int done = std::min(count, period);
    pixel_loops::widen(out, row, wrap_to, done, shift);
    for (; done < count; done *= 2)
        pixel_loops::copy_pixels(out + done, out, std::min(done, count - done));
}

} // namespace

void widen_run(std::uint16_t* out, int count, const std::uint16_t* row, int first, int shift, RunEnd end)
{
    if (count <= 0)
        return;
#if GUI_PIXEL_X86
    if (pixel_isa() == PixelIsa::avx512 && shift > 0 && shift <= widest_shift) {
        widen_run_avx512(out, count, row, first, shift, end);
        return;
    }
#endif
    pixel_loops::widen(out, row, first, count, shift);
}

void repeat_tile(
    std::uint16_t* out, int count, const std::uint16_t* row, int wrap_to, int period, int shift, RunEnd end)
{
    if (count <= 0 || period <= 0)
        return;
#if GUI_PIXEL_X86
    if (pixel_isa() == PixelIsa::avx512 && shift <= widest_shift
        && (((wrap_to & ((1 << shift) - 1)) + period - 1) >> shift) + 1 <= tile_register_pixels) {
        repeat_tile_avx512(out, count, row, wrap_to, period, shift, end);
        return;
    }
#endif
    repeat_tile_plain(out, count, row, wrap_to, period, shift);
}

PixelIsa best_pixel_isa()
{
#if GUI_PIXEL_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw"))
        return PixelIsa::avx512;
    if (__builtin_cpu_supports("avx2"))
        return PixelIsa::avx2;
#endif
    return PixelIsa::plain;
}

void set_pixel_isa(PixelIsa isa)
{
    const PixelIsa best = best_pixel_isa();
    detail::chosen_isa.store(static_cast<std::uint8_t>(isa < best ? isa : best), std::memory_order_relaxed);
}

namespace detail {

PixelIsa choose_pixel_isa()
{
    const PixelIsa best = best_pixel_isa();
    std::uint8_t expected = unchosen_isa;
    chosen_isa.compare_exchange_strong(expected, static_cast<std::uint8_t>(best), std::memory_order_relaxed);
    return static_cast<PixelIsa>(chosen_isa.load(std::memory_order_relaxed));
}

} // namespace detail

} // namespace gui
