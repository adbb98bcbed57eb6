#include "gui/graphics/pixel_isa.h"

#include "gui/graphics/pixel_loops.h"

#include <array>

#if GUI_PIXEL_X86
#include <immintrin.h>
#endif

namespace gui {

namespace {

constexpr int longest_tile = 64;

#if GUI_PIXEL_X86
// For every period, lane k of the first vector holds k mod period.
using TileLanes = std::array<std::array<std::uint16_t, 32>, longest_tile + 1>;
constexpr TileLanes tile_lanes()
{
    TileLanes lanes {};
    for (int period = 1; period <= longest_tile; ++period)
        for (int k = 0; k < 32; ++k)
            lanes[static_cast<std::size_t>(period)][static_cast<std::size_t>(k)]
                = static_cast<std::uint16_t>(k % period);
    return lanes;
}
alignas(64) constexpr TileLanes first_lanes = tile_lanes();

// The tile indices of a vector's lanes moved on by step, each kept below the period.
[[gnu::target("avx2,avx512f,avx512bw"), gnu::always_inline]] inline __m512i advance(
    __m512i index, __m512i step, __m512i period)
{
    index = _mm512_add_epi16(index, step);
    return _mm512_mask_sub_epi16(index, _mm512_cmpge_epu16_mask(index, period), index, period);
}

// The tile sits in two registers of 32 pixels (masked loads read nothing past it); every 32
// pixels out are one permutation of them. A period that divides 32 makes the same 32 pixels
// throughout; any other moves the lanes' tile indices on by 32 mod period each time, in four
// chains that do not wait for each other.
[[gnu::target("avx2,avx512f,avx512bw")]] void repeat_tile_avx512(
    std::uint16_t* out, int count, const std::uint16_t* tile, int period)
{
    const auto lanes_of = [](int n) { return n >= 32 ? ~0u : (1u << n) - 1u; };
    const __m512i low = _mm512_maskz_loadu_epi16(_cvtu32_mask32(lanes_of(period)), tile);
    const __m512i high
        = _mm512_maskz_loadu_epi16(_cvtu32_mask32(period > 32 ? lanes_of(period - 32) : 0u), tile + 32);
    const __m512i top = _mm512_set1_epi16(static_cast<short>(period));
    __m512i index[4];
    index[0] = _mm512_load_si512(first_lanes[static_cast<std::size_t>(period)].data());
    int i = 0, next = 0;
    if (32 % period == 0) {
        const __m512i pixels = _mm512_permutex2var_epi16(low, index[0], high);
        for (; i + 32 <= count; i += 32)
            _mm512_storeu_si512(out + i, pixels);
    } else {
        const __m512i step = _mm512_set1_epi16(static_cast<short>(32 % period));
        for (int k = 1; k < 4; ++k)
            index[k] = advance(index[k - 1], step, top);
        const __m512i step4 = _mm512_set1_epi16(static_cast<short>(128 % period));
        for (; i + 128 <= count; i += 128)
            for (int k = 0; k < 4; ++k) {
                _mm512_storeu_si512(out + i + 32 * k, _mm512_permutex2var_epi16(low, index[k], high));
                index[k] = advance(index[k], step4, top);
            }
        // The chains now hold the indices of the next four blocks in turn; fewer than four
        // whole blocks are left, and then at most a part of one.
        for (; i + 32 <= count; i += 32, ++next)
            _mm512_storeu_si512(out + i, _mm512_permutex2var_epi16(low, index[next], high));
    }
    if (i < count)
        _mm512_mask_storeu_epi16(
            out + i, _cvtu32_mask32(lanes_of(count - i)), _mm512_permutex2var_epi16(low, index[next], high));
}
#endif

// Copies of the tile, then copies of what is already written, doubling the run each time.
void repeat_tile_plain(std::uint16_t* out, int count, const std::uint16_t* tile, int period)
{
    int done = std::min(count, period);
    pixel_loops::copy_pixels(out, tile, done);
    for (; done < count; done *= 2)
        pixel_loops::copy_pixels(out + done, out, std::min(done, count - done));
}

} // namespace

void repeat_tile(std::uint16_t* out, int count, const std::uint16_t* tile, int period)
{
    if (count <= 0)
        return;
#if GUI_PIXEL_X86
    if (pixel_isa() == PixelIsa::avx512 && period <= longest_tile) {
        repeat_tile_avx512(out, count, tile, period);
        return;
    }
#endif
    repeat_tile_plain(out, count, tile, period);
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
