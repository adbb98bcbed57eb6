// Frames of a vertical list of 5,000 rows: a fling frame and a settle frame, each against a
// frame of the same list standing still (the reference, measured in the same run), the rows
// alive at any time, and the heap in use before the list is filled and after it is reset.

#include "gui/elements/skin_element.h"
#include "gui/elements/vlist_element.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <malloc.h>

namespace {

constexpr int row_count = 5000;
constexpr int row_height = 20;
constexpr int list_height = 200;
constexpr double frame = 0.04;

int rows_alive = 0;
int most_rows_alive = 0;

class Row final : public gui::ItemElement {
public:
    Row()
    {
        set_design_size({0, row_height});
        most_rows_alive = std::max(most_rows_alive, ++rows_alive);
    }
    ~Row() override { --rows_alive; }
};

class Adapter final : public gui::VListAdapter {
public:
    void create_item(std::unique_ptr<gui::Element>& out, gui::VListElement&, int) override
    {
        out = std::make_unique<Row>();
    }
};

struct Scene {
    Scene()
    {
        auto made = std::make_unique<gui::VListElement>();
        list = made.get();
        made->set_design_size({0, list_height});
        made->set_anchor_y(gui::Anchor::min_side);
        form.insert_child(std::move(made), 0);
        form.place_x(0, 240);
        form.place_y(0, 320);
        list->set_adapter(&adapter);
        list->reset(row_count);
        list->fill_viewport();
    }
    void fling()
    {
        list->mouse_button(gui::PointerEvent {100, 190, 0, 0, 1, 0});
        list->mouse_move(gui::PointerEvent {100, 120, 40, 0, 1, 0});
        list->mouse_move(gui::PointerEvent {100, 20, 80, 0, 1, 0});
        list->mouse_button(gui::PointerEvent {100, 10, 90, 0, 0, 0});
    }
    // Pulled below the top border and let go with no speed: the rows settle back.
    void pull()
    {
        list->reset(row_count);
        list->fill_viewport();
        list->mouse_button(gui::PointerEvent {100, 60, 0, 0, 1, 0});
        list->mouse_move(gui::PointerEvent {100, 100, 400, 0, 1, 0});
        list->mouse_button(gui::PointerEvent {100, 100, 800, 0, 0, 0});
    }

    gui::Element form;
    Adapter adapter;
    gui::VListElement* list = nullptr;
};

double still_frame_ns = 0.0;

void report_ratio(benchmark::State& state, double elapsed_ns, int frames)
{
    const double per_frame = frames > 0 ? elapsed_ns / frames : 0.0;
    state.counters["ns_per_frame"] = per_frame;
    if (still_frame_ns > 0.0)
        state.counters["x_still_frame"] = per_frame / still_frame_ns;
    state.counters["most_rows_alive"] = most_rows_alive;
}

void still_frame(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
        scene.form.life_cycle(frame);
    state.counters["most_rows_alive"] = most_rows_alive;
}

void measure_still_reference()
{
    Scene scene;
    constexpr int frames = 20000;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        scene.form.life_cycle(frame);
    const auto end = std::chrono::steady_clock::now();
    still_frame_ns = std::chrono::duration<double, std::nano>(end - begin).count() / frames;
}

// Times single frames of a scene; the pen strokes that start each run again are not timed.
template<typename NeedsRestart, typename Restart>
void timed_frames(benchmark::State& state, Scene& scene, NeedsRestart needs_restart, Restart restart)
{
    most_rows_alive = rows_alive;
    double elapsed = 0.0;
    int frames = 0;
    for (auto _ : state) {
        if (needs_restart())
            restart();
        const auto begin = std::chrono::steady_clock::now();
        scene.form.life_cycle(frame);
        elapsed += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - begin).count();
        ++frames;
    }
    report_ratio(state, elapsed, frames);
}

void fling_frame(benchmark::State& state)
{
    Scene scene;
    timed_frames(
        state, scene, [&] { return scene.list->velocity() == 0.0; }, [&] { scene.fling(); });
}

void settle_frame(benchmark::State& state)
{
    Scene scene;
    timed_frames(
        state, scene, [&] { return scene.list->offset() == 0.0; }, [&] { scene.pull(); });
}

// Heap in use before the list is filled, after a long fling, and after a reset to no rows.
void memory_after_reset(benchmark::State& state)
{
    for (auto _ : state) {
        Scene scene;
        scene.list->reset(0);
        const auto baseline = mallinfo2().uordblks;
        scene.list->reset(row_count);
        scene.list->fill_viewport();
        for (int i = 0; i < 50; ++i) {
            scene.fling();
            for (int f = 0; f < 20; ++f)
                scene.form.life_cycle(frame);
        }
        const auto filled = mallinfo2().uordblks;
        scene.list->reset(0);
        const auto after = mallinfo2().uordblks;
        state.counters["heap_filled_bytes"] = static_cast<double>(filled) - static_cast<double>(baseline);
        state.counters["heap_after_reset_bytes"] = static_cast<double>(after) - static_cast<double>(baseline);
        state.counters["rows_alive_after_reset"] = rows_alive;
    }
}

} // namespace

BENCHMARK(still_frame);
BENCHMARK(fling_frame);
BENCHMARK(settle_frame);
BENCHMARK(memory_after_reset)->Iterations(3);

int main(int argc, char** argv)
{
    measure_still_reference();
    std::printf("reference: one frame of the still list takes %.1f ns\n", still_frame_ns);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
