/*
 * Makes widened and tiled pixel runs, and keeps the process-wide choice of vector build that the
 * pixel loops follow. Each run function returns early on an empty run, then takes the 512-bit
 * block path if that build is chosen and the shift or tile suits it, and otherwise falls back to
 * the plain loops. The choice sits in one relaxed atomic, made on first use or set explicitly.
 */
#include "gui/graphics/pixel_isa.h"

#include "gui/graphics/pixel_blocks.h"
#include "gui/graphics/pixel_loops.h"

namespace gui {

namespace {

#if GUI_PIXEL_X86
[[gnu::target("avx2,avx512f,avx512bw")]] void widen_run_avx512(
    std::uint16_t* out, int count, const std::uint16_t* row, int first, int shift, RunEnd end)
{
    pixel_blocks::widen_blocks(
        row, first, count, shift, pixel_blocks::StoreBlocks {out, end == RunEnd::whole_blocks});
}

[[gnu::target("avx2,avx512f,avx512bw")]] void repeat_tile_avx512(
    std::uint16_t* out, int count, const std::uint16_t* row, int wrap_to, int period, int shift, RunEnd end)
{
    pixel_blocks::tile_blocks(
        row, wrap_to, period, 0, count, shift, pixel_blocks::StoreBlocks {out, end == RunEnd::whole_blocks});
}
#endif

// A tile's first indices, then copies of what is already written, doubling the run each time.
void repeat_tile_plain(
    std::uint16_t* out, int count, const std::uint16_t* row, int wrap_to, int period, int shift)
{
    int done = std::min(count, period);
    pixel_loops::widen(out, row, wrap_to, done, shift);
    // Until the last copy, done is a multiple of period, so each copy starts in phase and never
    // overlaps its source: period 3, count 10 writes 3, then 3, then 4.
    for (; done < count; done *= 2)
        pixel_loops::copy_pixels(out + done, out, std::min(done, count - done));
}

} // namespace

void widen_run(std::uint16_t* out, int count, const std::uint16_t* row, int first, int shift, RunEnd end)
{
    if (count <= 0)
        return;
#if GUI_PIXEL_X86
    if (pixel_isa() == PixelIsa::avx512 && shift > 0 && shift <= pixel_blocks::widest_shift) {
        widen_run_avx512(out, count, row, first, shift, end);
        return;
    }
#endif
    pixel_loops::widen(out, row, first, count, shift);
}

void repeat_tile(
    std::uint16_t* out, int count, const std::uint16_t* row, int wrap_to, int period, int shift, RunEnd end)
{
    // A period of 0 would leave done at 0 in the plain loop, which would then never end.
    if (count <= 0 || period <= 0)
        return;
#if GUI_PIXEL_X86
    if (pixel_isa() == PixelIsa::avx512 && pixel_blocks::tile_fits(wrap_to, period, shift)) {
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
    // The enumerators ascend in width, so the smaller value is the narrower build.
    detail::chosen_isa.store(static_cast<std::uint8_t>(isa < best ? isa : best), std::memory_order_relaxed);
}

namespace detail {

PixelIsa choose_pixel_isa()
{
    const PixelIsa best = best_pixel_isa();
    std::uint8_t expected = unchosen_isa;
    // Succeeds only while no choice is stored, so one made meanwhile by another thread stands; the
    // load below returns whichever won.
    chosen_isa.compare_exchange_strong(expected, static_cast<std::uint8_t>(best), std::memory_order_relaxed);
    return static_cast<PixelIsa>(chosen_isa.load(std::memory_order_relaxed));
}

} // namespace detail

} // namespace gui
