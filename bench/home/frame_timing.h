#pragma once

// Timing of home-screen frames against a memcpy of one frame of the same size, shared by the
// grid's and the home form's benchmarks of this binary: the memcpy of each size runs first and
// every later frame benchmark of that size prints its ratio to it.

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace bench_home {

// Nanoseconds of one frame's memcpy, by screen width.
inline std::map<int, double>& memcpy_ns()
{
    static std::map<int, double> measured;
    return measured;
}

// Runs the step once per iteration and prints its nanoseconds per frame and, when the memcpy of
// that width ran, the ratio to it (width 0: no ratio).
template<typename Step> void time_frames(benchmark::State& state, int width, Step step)
{
    const auto begin = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        step();
        ++frames;
    }
    const double ns
        = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
    const double per_frame = frames > 0 ? ns / static_cast<double>(frames) : 0.0;
    state.counters["ns_per_frame"] = per_frame;
    if (width == 0)
        return;
    const double reference = memcpy_ns()[width];
    if (reference > 0.0)
        state.counters["x_memcpy"] = per_frame / reference;
}

// A 16-bit frame of the size copied whole.
inline void frame_memcpy(benchmark::State& state, int width, int height)
{
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 2;
    std::vector<std::uint8_t> from(bytes, 0x5A);
    std::vector<std::uint8_t> to(bytes);
    time_frames(state, 0, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
    memcpy_ns()[width] = state.counters["ns_per_frame"];
}

} // namespace bench_home
