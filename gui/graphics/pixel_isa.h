#pragma once

// The seam for vector units. Every pixel loop is written once, as plain C++ that the compiler
// can vectorise, and is built again for the wider vector units a host processor may have; each
// row runs the build chosen here. The plain build is the reference: the others give the same
// pixels, only faster.

#include <atomic>
#include <cstdint>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#define GUI_PIXEL_X86 1
#else
#define GUI_PIXEL_X86 0
#endif

namespace gui {

enum class PixelIsa : std::uint8_t { plain, avx2, avx512 };

// The widest build this processor runs.
PixelIsa best_pixel_isa();

// Chooses the build for all drawing from now on, lowered to what the processor runs; tests and
// benchmarks use it to compare the builds.
void set_pixel_isa(PixelIsa isa);

namespace detail {

// No choice made yet; the first row drawn makes it.
inline constexpr std::uint8_t unchosen_isa = 0xFF;
inline std::atomic<std::uint8_t> chosen_isa {unchosen_isa};

PixelIsa choose_pixel_isa();

// Numbers and pointers reach a build by value, so that they stay in registers on the way; the
// rest by reference.
template<typename T> using Passed = std::conditional_t<std::is_scalar_v<T>, T, const T&>;

// The plain build is a call of its own, so that its buffers on the stack do not weigh on the way
// to the others.
template<typename Loop, typename... Args> [[gnu::noinline]] void run_plain(Passed<Args>... args)
{
    Loop::run(args...);
}

#if GUI_PIXEL_X86
template<typename Loop, typename... Args> [[gnu::target("avx2")]] void run_avx2(Passed<Args>... args)
{
    Loop::run(args...);
}

// A loop with a build of its own for the 512-bit unit runs that one there.
template<typename Loop, typename... Args>
[[gnu::target("avx2,avx512f,avx512bw")]] void run_avx512(Passed<Args>... args)
{
    if constexpr (requires { Loop::run_wide(args...); })
        Loop::run_wide(args...);
    else
        Loop::run(args...);
}
#endif

} // namespace detail

// How far a run made into a buffer may be written: its pixels alone, or on to the end of its
// last block of 32 pixels, since a buffer written in whole blocks is read back soonest.
enum class RunEnd : std::uint8_t { exact, whole_blocks };

// The runs that enlarged and tiled pictures are made of, the widest way the processor has; the
// index of a source pixel is in 1/2^shift pixels:
// - widen_run: out[j] = row[(first + j) >> shift] for j < count;
// - repeat_tile: out[j] = row[(wrap_to + j mod period) >> shift] for j < count, the tile of
//   `period` indices from wrap_to over and over.
void widen_run(std::uint16_t* out, int count, const std::uint16_t* row, int first, int shift, RunEnd end);
void repeat_tile(
    std::uint16_t* out, int count, const std::uint16_t* row, int wrap_to, int period, int shift, RunEnd end);

// The build in use.
inline PixelIsa pixel_isa()
{
    const std::uint8_t isa = detail::chosen_isa.load(std::memory_order_relaxed);
    if (isa == detail::unchosen_isa) [[unlikely]]
        return detail::choose_pixel_isa();
    return static_cast<PixelIsa>(isa);
}

// Runs Loop::run(args...) in the build in use. Loop::run must be always_inline so that its body,
// and the pixel rule inlined into it, are compiled for the chosen vector unit.
template<typename Loop, typename... Args> inline void run_pixel_loop(const Args&... args)
{
#if GUI_PIXEL_X86
    switch (pixel_isa()) {
    case PixelIsa::avx512:
        detail::run_avx512<Loop, Args...>(args...);
        return;
    case PixelIsa::avx2:
        detail::run_avx2<Loop, Args...>(args...);
        return;
    case PixelIsa::plain:
        break;
    }
#endif
    detail::run_plain<Loop, Args...>(args...);
}

} // namespace gui
