// The home form as the program builds it (application on the headless screen, device, starter)
// at 240x320 and 480x640:
// - home_heap: heap in use (mallinfo2) after the first frame, in a child forked for each size so
//   that no earlier benchmark's memory counts; beside it the heap of the same child before the
//   application was made, what the process holds without the home screen;
// - lock_slide: frames while the pen drags the lock screen's knob to and fro along its track,
//   never to its end, so that every frame moves the knob and the panel stays up; against the
//   frame memcpy of the same size.

#include "bench/home/home_form_bench.h"

#include "bench/home/frame_timing.h"
#include "bench/support/screen_sizes.h"
#include "device/device.h"
#include "gui/elements/button_element.h"
#include "gui/graphics/render_surface.h"
#include "gui/shell/application.h"
#include "home/form_main.h"
#include "home/home_kinds.h"
#include "home/starter.h"
#include "platform/host_settings.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_home {

namespace {

using bench::Size;
using bench::sizes;
constexpr double frame_seconds = 0.04;
// The pen's step per frame along the knob's track.
constexpr int pen_step = 8;

std::string suffix(const Size& size)
{
    return "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The program's objects, made in the order its entry makes them.
struct HomeScreen {
    explicit HomeScreen(const Size& size, const std::u16string& word)
    {
        setenv("CORVANE_DISPLAY", "headless", 1);
        platform::set_host_setting("screen_width", std::to_string(size.width));
        platform::set_host_setting("screen_height", std::to_string(size.height));
        platform::set_host_setting("screen_dpi", std::to_string(size.dpi));
        app = std::make_unique<gui::Application>(u"Corvane");
        phone = std::make_unique<device::Device>(nullptr);
        starter = std::make_unique<home::Starter>(word);
        screen = std::make_unique<gui::RenderSurface>(gui::Pair {size.width, size.height});
    }
    ~HomeScreen()
    {
        starter.reset();
        phone.reset();
        app.reset();
    }

    home::FormMain& form() const { return *starter->home_form(); }

    // One frame as the full-screen tick runs it: paints only what asks for it.
    void frame()
    {
        app->animate(frame_seconds);
        if (app->needs_repaint(gui::PreviousPaint::counts))
            app->paint_frame(*screen);
    }

    std::unique_ptr<gui::Application> app;
    std::unique_ptr<device::Device> phone;
    home::HomeKinds kinds;
    std::unique_ptr<home::Starter> starter;
    std::unique_ptr<gui::RenderSurface> screen;
};

struct HeapFigures {
    std::size_t before = 0;
    std::size_t after_first_frame = 0;
};

void home_heap(benchmark::State& state, Size size)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        HeapFigures figures;
        figures.before = heap_in_use();
        {
            HomeScreen home(size, u"run");
            home.frame();
            figures.after_first_frame = heap_in_use();
        }
        (void)!write(pipe_ends[1], &figures, sizeof figures);
        // The parent owns the root and the benchmark's state: nothing of them is torn down here.
        _exit(0);
    }
    close(pipe_ends[1]);
    HeapFigures figures;
    const bool read_all = child > 0 && read(pipe_ends[0], &figures, sizeof figures) == sizeof figures;
    close(pipe_ends[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    if (!read_all) {
        state.SkipWithError("the child measured nothing");
        return;
    }
    for (auto _ : state) { }
    const double megabyte = 1024.0 * 1024.0;
    state.counters["heap_MB"] = static_cast<double>(figures.after_first_frame) / megabyte;
    state.counters["before_app_MB"] = static_cast<double>(figures.before) / megabyte;
    state.counters["home_screen_MB"]
        = static_cast<double>(figures.after_first_frame - figures.before) / megabyte;
    const double goal = size.width == 240 ? 8.0 : 24.0;
    state.counters["x_goal"] = state.counters["heap_MB"] / goal;
}

// Drags the knob forward until a step more would reach the end of its track, then back to its
// rest, and again, holding the pen down throughout.
class KnobDrag {
public:
    KnobDrag(HomeScreen& home)
        : home(home)
        , knob(*home.form().slider())
    {
        x = knob.position().x + knob.size().x / 2;
        y = knob.position().y + knob.size().y / 2;
        home.app->dispatch_pointer({x, y, now += 20, 0, 1, 0});
    }

    void step()
    {
        // The end is the screen's width less the knob's right border; two steps short of it the
        // pen turns.
        const int end = home.screen->size().x - knob.border_max().x;
        if (forward && knob.position().x + knob.size().x + 2 * pen_step >= end)
            forward = false;
        else if (!forward && home.form().knob_x() <= home.form().knob_rest_x())
            forward = true;
        x += forward ? pen_step : -pen_step;
        const int knob_before = home.form().knob_x();
        home.app->dispatch_pointer_move({x, y, now += 20, 0, 1, 0});
        home.frame();
        moved += home.form().knob_x() != knob_before ? 1 : 0;
    }

    // Frames in which the knob moved.
    std::int64_t moved = 0;

private:
    HomeScreen& home;
    gui::ButtonElement& knob;
    int x = 0;
    int y = 0;
    std::uint32_t now = 1000;
    bool forward = true;
};

void lock_slide(benchmark::State& state, Size size)
{
    HomeScreen home(size, u"lock");
    for (int i = 0; i < 50; ++i)
        home.frame();
    if (home.form().lock_panel() == nullptr || !home.form().lock_panel()->visible()) {
        state.SkipWithError("the lock screen did not come up");
        return;
    }
    KnobDrag drag(home);
    time_frames(state, [&] { drag.step(); });
    state.counters["still_locked"] = home.form().lock_panel()->visible() ? 1 : 0;
    state.counters["knob_moved_share"] = static_cast<double>(drag.moved)
        / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

} // namespace

void register_home_heap()
{
    for (const Size& size : sizes)
        benchmark::RegisterBenchmark(("home_heap" + suffix(size)).c_str(), home_heap, size)->Iterations(1);
}

void register_lock_slide()
{
    for (const Size& size : sizes)
        benchmark::RegisterBenchmark(("lock_slide" + suffix(size)).c_str(), lock_slide, size);
}

} // namespace bench_home
