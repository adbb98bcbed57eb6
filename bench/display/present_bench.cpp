// The SDL window's present path apart from painting: a frame of RGB565 pixels handed to the
// streaming texture that the sdl backend shows (its format conversion and upload), alone and
// with the copy to the window, against memcpy of the same bytes in the same run. Without a
// display only the reference runs. Ratios are printed after the table.

#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_sizes.h"
#include "platform/display/display_backend.h"
#include "platform/display/sdl_view.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Size;
using bench::sizes;

std::vector<std::uint16_t> noise(Size size)
{
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(size.width) * size.height);
    std::uint32_t seed = 1;
    for (auto& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<std::uint16_t>(seed >> 16);
    }
    return pixels;
}

void finish(benchmark::State& state, Size size)
{
    state.SetBytesProcessed(state.iterations() * size.width * size.height * 2);
    state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height));
}

void BM_Memcpy(benchmark::State& state)
{
    const Size size = sizes[state.range(0)];
    auto source = noise(size);
    std::vector<std::uint16_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 2);
        benchmark::ClobberMemory();
    }
    finish(state, size);
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1);

// The window, renderer and texture the sdl backend makes, at the frame's size and scale 1.
platform::SdlView open_view(Size size)
{
    platform::SdlView view;
    if (view.open("bench", size.width, size.height, SDL_WINDOW_HIDDEN))
        view.make_texture(size.width, size.height);
    return view;
}

template<bool to_window> void BM_SdlPresent(benchmark::State& state)
{
    const Size size = sizes[state.range(0)];
    platform::SdlView shown = open_view(size);
    if (!shown.texture) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Renderer* renderer = shown.renderer.get();
    SDL_Texture* texture = shown.texture.get();
    auto pixels = noise(size);
    for (auto _ : state) {
        SDL_UpdateTexture(texture, nullptr, pixels.data(), size.width * 2);
        if (to_window) {
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
    }
    finish(state, size);
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(renderer, &info) == 0)
        state.SetLabel(std::to_string(size.width) + "x" + std::to_string(size.height) + " "
            + SDL_GetCurrentVideoDriver() + "/" + info.name);
}

// The rule the program itself follows: without a display server it runs headless, and SDL's
// off-screen driver would measure no window at all.
bool video_available()
{
    if (platform::chosen_backend_kind() != platform::BackendKind::sdl) {
        std::printf("no display: only the memcpy reference runs\n");
        return false;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::printf("no display (%s): only the memcpy reference runs\n", SDL_GetError());
        return false;
    }
    return true;
}

} // namespace

// SDL's video drivers keep allocations until the process ends; they are not ours to report.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    const bool video = video_available();
    bench::RatioReporter reporter;
    if (video) {
        benchmark::RegisterBenchmark("BM_SdlUpload", BM_SdlPresent<false>)->Arg(0)->Arg(1);
        benchmark::RegisterBenchmark("BM_SdlUploadAndShow", BM_SdlPresent<true>)->Arg(0)->Arg(1);
        for (const char* arg : {"0", "1"})
            for (const char* name : {"BM_SdlUpload/", "BM_SdlUploadAndShow/"})
                reporter.compare(name + std::string(arg), std::string("BM_Memcpy/") + arg);
    }
    const int status = bench::run_benchmarks(argc, argv, reporter);
    if (video)
        SDL_Quit();
    return status;
}
