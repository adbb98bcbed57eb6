#pragma once

// Timing of home-screen frames, shared by the grid's and the home form's benchmarks of this
// binary; each is set against a memcpy of one frame of the same size by the shared reporter.

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace bench_home {

// Runs the step once per iteration.
template<typename Step> void time_frames(benchmark::State& state, Step step)
{
    for (auto _ : state)
        step();
}

// A 16-bit frame of the size copied whole.
inline void frame_memcpy(benchmark::State& state, int width, int height)
{
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 2;
    std::vector<std::uint8_t> from(bytes, 0x5A);
    std::vector<std::uint8_t> to(bytes);
    time_frames(state, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
}

} // namespace bench_home
