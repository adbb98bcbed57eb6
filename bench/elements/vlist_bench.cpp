// Frames of a vertical list of 5,000 rows: a fling frame and a settle frame, each against a
// frame of the same list standing still (the reference, measured in the same run), with and
// without painting the rows; the rows alive at any time, and the heap in use before the list
// is filled and after it is reset. Every fling starts in the middle of the list, so that no
// timed frame finds the list pinned at one of its ends.

#include "bench/support/ratio_reporter.h"
#include "gui/elements/skin_element.h"
#include "gui/elements/vlist_element.h"
#include "gui/graphics/render_surface.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

namespace {

constexpr int row_count = 5000;
constexpr int row_height = 20;
constexpr int list_height = 200;
constexpr double frame = 0.04;

int rows_alive = 0;
int most_rows_alive = 0;

enum class Paint { no, yes };

// A row that paints a band of its own colour, as a list row paints its background.
class Row final : public gui::ItemElement {
public:
    Row()
    {
        set_design_size({0, row_height});
        most_rows_alive = std::max(most_rows_alive, ++rows_alive);
    }
    ~Row() override { --rows_alive; }
    void paint(gui::RenderTarget& target, gui::Pair offset) override
    {
        target.fill(offset, size(), gui::SolidFillOp(static_cast<std::uint16_t>(0x0841 * (index % 31))));
    }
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
    // One frame, painted into the screen when asked.
    void tick(Paint paint)
    {
        form.life_cycle(frame);
        if (paint == Paint::yes)
            form.render(screen, {0, 0});
    }
    // From the middle of the list, so that the rows glide the whole fling.
    void fling()
    {
        list->scroll_to(row_count / 2);
        list->fill_viewport();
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
    gui::RenderSurface screen {{240, 320}};
};

void still_frame(benchmark::State& state, Paint paint)
{
    Scene scene;
    for (auto _ : state)
        scene.tick(paint);
    state.counters["most_rows_alive"] = most_rows_alive;
}

// Times single frames of a scene by hand; the pen strokes that start each run again are not timed.
template<typename NeedsRestart, typename Restart>
void timed_frames(
    benchmark::State& state, Scene& scene, Paint paint, NeedsRestart needs_restart, Restart restart)
{
    most_rows_alive = rows_alive;
    int frames = 0;
    int moving = 0;
    for (auto _ : state) {
        if (needs_restart())
            restart();
        const double before = scene.list->offset();
        const auto begin = std::chrono::steady_clock::now();
        scene.tick(paint);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        ++frames;
        moving += scene.list->offset() != before || scene.list->velocity() != 0.0 ? 1 : 0;
    }
    state.counters["most_rows_alive"] = most_rows_alive;
    // Frames in which the rows moved: a benchmark of motion must not time a list at rest.
    state.counters["moving_frames_pct"] = frames > 0 ? 100.0 * moving / frames : 0.0;
}

void fling_frame(benchmark::State& state, Paint paint)
{
    Scene scene;
    timed_frames(
        state, scene, paint, [&] { return scene.list->velocity() == 0.0; }, [&] { scene.fling(); });
}

void settle_frame(benchmark::State& state, Paint paint)
{
    Scene scene;
    timed_frames(
        state, scene, paint, [&] { return scene.list->offset() == 0.0; }, [&] { scene.pull(); });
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
                scene.tick(Paint::no);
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

BENCHMARK_CAPTURE(still_frame, unpainted, Paint::no)->Name("vlist/reference/unpainted");
BENCHMARK_CAPTURE(still_frame, painted, Paint::yes)->Name("vlist/reference/painted");
BENCHMARK_CAPTURE(fling_frame, unpainted, Paint::no)->Name("vlist/fling/unpainted")->UseManualTime();
BENCHMARK_CAPTURE(fling_frame, painted, Paint::yes)->Name("vlist/fling/painted")->UseManualTime();
BENCHMARK_CAPTURE(settle_frame, unpainted, Paint::no)->Name("vlist/settle/unpainted")->UseManualTime();
BENCHMARK_CAPTURE(settle_frame, painted, Paint::yes)->Name("vlist/settle/painted")->UseManualTime();
BENCHMARK(memory_after_reset)->Iterations(3);

int main(int argc, char** argv)
{
    return bench::run_benchmarks(argc, argv);
}
