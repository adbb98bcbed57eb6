// Frames of the home screen's grid on the default skin at 240x320 and 480x640, two pages of
// icons: an idle frame (nothing changed: no paint), an idle frame painted anyway, a page scroll
// and the edit-mode wobble (every icon dirty every frame). Each is printed against a memcpy of
// one frame of the same size, measured in the same run; and the idle frame once more with the
// caches flushed before it, as the program meets it after each sleep, against the warm one. The home form's
// own benchmarks (heap after the first frame, the lock slide) are in home_form_bench.cpp.

#include "bench/home/frame_timing.h"
#include "bench/home/home_form_bench.h"
#include "bench/support/allocation_count.h"
#include "bench/support/ratio_reporter.h"
#include "gui/elements/builtin_kinds.h"
#include "gui/graphics/render_surface.h"
#include "gui/skin/properties.h"
#include "home/home_kinds.h"
#include "home/icon_page.h"
#include "home/icons/create_icon.h"
#include "platform/fs/host_folder.h"
#include "support/temp_device_root.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

constexpr double frame_seconds = 0.04;

struct Size {
    int dpi;
    gui::Pair screen;
};

constexpr Size sizes[] = {{96, {240, 320}}, {192, {480, 640}}};

test_support::TempDeviceRoot& device_root()
{
    static test_support::TempDeviceRoot root(test_support::RootContents::demo);
    static bool installed = [] {
        auto to = root.host("Program Files/Corvane/skins/bin");
        std::error_code error;
        std::filesystem::create_directories(to, error);
        for (const auto& entry : platform::host_folder_entries(CORVANE_DEFAULT_SKIN_DIR))
            std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                std::filesystem::copy_options::overwrite_existing, error);
        return true;
    }();
    (void)installed;
    return root;
}

struct Scene {
    explicit Scene(Size size)
        : skin(u"%app_path%/skins/bin/default.skin", size.dpi)
        , screen(size.screen)
    {
        form.load_from_skin(skin, u"FormMain");
        grid = dynamic_cast<home::IconPage*>(form.find(u"page"));
        grid->set_grid(4, 4, 15);
        for (int i = 0; i < 30; ++i)
            (void)grid->insert_icon(
                i / 15, i % 15, home::create_icon(i % 2 ? u"task" : u"plus", skin, home::Label::shown));
        form.place_x(0, size.screen.x);
        form.place_y(0, size.screen.y);
        for (int i = 0; i < 50; ++i)
            tick();
        form.render(screen, {0, 0});
    }
    void tick()
    {
        form.life_cycle(frame_seconds);
        if (form.dirty())
            form.render(screen, {0, 0});
    }
    // A quick stroke toward the other page whenever the last scroll has settled.
    void keep_scrolling()
    {
        if (grid->scroll_position() != grid->scroll_target())
            return;
        const int w = screen.size().x;
        const bool forward = grid->scroll_target() == 0.0;
        const int from = forward ? w - 20 : 20;
        const int to = w / 2;
        now += 1000;
        grid->mouse_button({from, 40, now, 0, 1, 0});
        grid->mouse_move({(from + to) / 2, 40, now + 40, 0, 1, 0});
        grid->mouse_move({to, 40, now + 80, 0, 1, 0});
        grid->mouse_button({to, 40, now + 90, 0, 0, 0});
    }
    void enter_edit_mode()
    {
        grid->mouse_button({100, 300, now, 0, 1, 0});
        for (int i = 0; i < 15; ++i)
            tick();
        grid->mouse_button({100, 300, now + 600, 0, 0, 0});
    }

    gui::BuiltinKinds kinds;
    home::HomeKinds home_kinds;
    gui::PropertiesImpl skin;
    gui::Element form;
    home::IconPage* grid = nullptr;
    gui::RenderSurface screen;
    std::uint32_t now = 1000;
};

using bench_home::time_frames;

void frame_memcpy(benchmark::State& state, Size size)
{
    bench_home::frame_memcpy(state, size.screen.x, size.screen.y);
}

void idle_frame(benchmark::State& state, Size size)
{
    Scene scene(size);
    const auto before = bench::allocation_count();
    time_frames(state, [&] { scene.tick(); });
    // An idle frame paints nothing and allocates nothing, C allocations included.
    state.counters["allocs_per_frame"] = static_cast<double>(bench::allocation_count() - before)
        / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["painted"] = scene.form.dirty() ? 1 : 0;
}

// An idle frame as the program's loop meets it: after a sleep in which other processes ran, so
// that the caches no longer hold the element tree. The caches are flushed, untimed, by writing a
// buffer larger than the last-level cache before every frame; the frame alone is timed, by hand.
void idle_frame_cold_caches(benchmark::State& state, Size size)
{
    Scene scene(size);
    std::vector<std::uint8_t> flush(32u << 20);
    std::uint8_t fill = 0;
    for (auto _ : state) {
        std::memset(flush.data(), ++fill, flush.size());
        benchmark::ClobberMemory();
        const auto begin = std::chrono::steady_clock::now();
        scene.tick();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
}

void idle_repaint(benchmark::State& state, Size size)
{
    Scene scene(size);
    time_frames(state, [&] {
        scene.form.life_cycle(frame_seconds);
        scene.form.make_dirty();
        scene.form.render(scene.screen, {0, 0});
    });
}

void page_scroll(benchmark::State& state, Size size)
{
    Scene scene(size);
    time_frames(state, [&] {
        scene.keep_scrolling();
        scene.tick();
    });
}

void edit_wobble(benchmark::State& state, Size size)
{
    Scene scene(size);
    scene.enter_edit_mode();
    time_frames(state, [&] { scene.tick(); });
    state.counters["edit_mode"] = scene.grid->is_edit_mode() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    device_root();
    // The heap is measured first, in children forked before any benchmark started a thread.
    bench_home::register_home_heap();
    for (const Size size : sizes) {
        const std::string suffix = "/" + std::to_string(size.screen.x) + "x" + std::to_string(size.screen.y);
        benchmark::RegisterBenchmark(("frame_memcpy" + suffix).c_str(), frame_memcpy, size);
        benchmark::RegisterBenchmark(("idle_frame" + suffix).c_str(), idle_frame, size);
        benchmark::RegisterBenchmark(
            ("idle_frame_cold_caches" + suffix).c_str(), idle_frame_cold_caches, size)
            ->Iterations(300)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("idle_repaint" + suffix).c_str(), idle_repaint, size);
        benchmark::RegisterBenchmark(("page_scroll" + suffix).c_str(), page_scroll, size);
        benchmark::RegisterBenchmark(("edit_wobble" + suffix).c_str(), edit_wobble, size);
    }
    bench_home::register_lock_slide();
    bench::RatioReporter reporter;
    for (const Size size : sizes) {
        const std::string suffix = "/" + std::to_string(size.screen.x) + "x" + std::to_string(size.screen.y);
        const std::string memcpy = "frame_memcpy" + suffix;
        for (const char* frame : {"idle_frame", "idle_repaint", "edit_wobble", "lock_slide"})
            reporter.compare(frame + suffix, memcpy, "memcpy of one frame");
        reporter.compare("page_scroll" + suffix, memcpy, "memcpy of one frame", 10.0);
        reporter.compare("idle_frame_cold_caches" + suffix + "/iterations:300/manual_time",
            "idle_frame" + suffix, "the same idle frame with warm caches");
    }
    return bench::run_benchmarks(argc, argv, reporter);
}
