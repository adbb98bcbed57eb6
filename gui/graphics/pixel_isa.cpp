/*
 * Picks the build of the pixel loops from what the processor supports and keeps the choice in one
 * atomic that all drawing reads.
 */
#include "gui/graphics/pixel_isa.h"

namespace gui {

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
    // Stores only while no choice exists, so a concurrent set_pixel_isa is not overwritten; the
    // load returns whichever choice won.
    chosen_isa.compare_exchange_strong(expected, static_cast<std::uint8_t>(best), std::memory_order_relaxed);
    return static_cast<PixelIsa>(chosen_isa.load(std::memory_order_relaxed));
}

} // namespace detail

} // namespace gui
