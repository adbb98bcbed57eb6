// Frame cost of the application (animate, then paint when something changed) over a full-screen
// form, and the cost of putting a frame on an SDL window, each against a memcpy of the same
// frame measured in the same run; the heap allocations of an idle frame and of the loop's whole
// idle pass (printed as a total for the run, which must stay 0); and the share of a
// core the message loop of the fixture application takes while nothing happens, against a bare
// Sleep(10) loop and the frame tick with Sleep(10), in windows taken in turns.

#include "bench/support/allocation_count.h"
#include "bench/support/median.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_sizes.h"
#include "gui/elements/vlist_element.h"
#include "gui/shell/application.h"
#include "gui/shell/popup_menu.h"
#include "gui/shell/skin_choice.h"
#include "gui/skin/pelkor.h"
#include "gui/skin/skin_fixture.h"
#include "platform/display/screen.h"
#include "platform/host_settings.h"
#include "platform/sync/wait.h"
#include "platform/ui/messages.h"
#include "support/temp_device_root.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using bench::median;
using bench::Size;
using bench::sizes;

template<typename Body> void time_frames(benchmark::State& state, Body&& body)
{
    for (auto _ : state)
        body();
    state.SetItemsProcessed(state.iterations());
}

void frame_memcpy(benchmark::State& state)
{
    Size size = sizes[state.range(0)];
    std::vector<std::uint16_t> from(static_cast<std::size_t>(size.width * size.height), 0x1234);
    std::vector<std::uint16_t> to(from.size());
    time_frames(state, [&] {
        std::memcpy(to.data(), from.data(), from.size() * 2);
        benchmark::DoNotOptimize(to.data());
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size() * 2));
}
BENCHMARK(frame_memcpy)->Arg(0)->Arg(1);

class BenchForm final : public gui::SkinElement, public gui::SkinListener {
public:
    BenchForm(gui::PropertiesImpl& skin, std::u16string node)
        : SkinListener(skin)
        , node_name(std::move(node))
    {
        reload_skin(skin);
        set_visible(false);
    }
    ~BenchForm() override { gui::Application::instance()->remove_form(*this, gui::Animate::no); }
    void reload_skin(gui::PropertiesImpl& skin) override { load_from_skin(skin, node_name); }
    std::u16string node_name;
};

class LongMenu final : public gui::MenuListener {
public:
    void on_menu(gui::PopupMenu&, const std::u16string& name, const std::u16string&,
        std::vector<gui::MenuItem>& items) override
    {
        if (name.empty())
            return;
        for (int i = 0; i < 60; ++i) {
            gui::MenuItem& item = items.emplace_back();
            item.name = u"Entry";
            item.name.push_back(static_cast<char16_t>(u'A' + i % 26));
            item.text = u"Entry";
        }
    }
};

// The fixture application on a headless screen of one size.
struct Rig {
    explicit Rig(Size size)
    {
        setenv("CORVANE_DISPLAY", "headless", 1);
        platform::set_host_setting("screen_width", std::to_string(size.width));
        platform::set_host_setting("screen_height", std::to_string(size.height));
        platform::set_host_setting("screen_dpi", std::to_string(size.dpi));
        test::write_file(root.host("Program Files/Corvane/skins/bin/default.skin"),
            test::read_bytes(test::fixture_skin("shell_default")));
        app = std::make_unique<gui::Application>(u"Corvane");
        gui::load_skin_choice(properties, u"Corvane", {}, size.dpi);
        form_a = std::make_unique<BenchForm>(properties, u"FormA");
        form_b = std::make_unique<BenchForm>(properties, u"FormB");
        overlay = std::make_unique<BenchForm>(properties, u"Overlay");
        menu = std::make_unique<gui::PopupMenu>(properties, &entries, u"Menu", u"MenuElement");
        frame = platform::create_memory_surface(size.width, size.height);
        app->push_form(*form_a, gui::Overlay::no, gui::Animate::no);
        settle();
    }

    void tick()
    {
        app->animate(0.016);
        if (app->needs_repaint(gui::PreviousPaint::counts)) {
            gui::RenderTarget target(*frame);
            app->paint_frame(target);
        }
    }

    void settle()
    {
        for (int i = 0; i < 40; ++i)
            tick();
    }

    test_support::TempDeviceRoot root;
    gui::Properties properties;
    LongMenu entries;
    std::unique_ptr<gui::Application> app;
    std::unique_ptr<BenchForm> form_a;
    std::unique_ptr<BenchForm> form_b;
    std::unique_ptr<BenchForm> overlay;
    std::unique_ptr<gui::PopupMenu> menu;
    std::unique_ptr<platform::Surface> frame;
};

// Times the body and counts the heap allocations made while it runs, on any thread. The count
// closes before the counters are filled in: the items processed are a counter too, whose name
// and map node allocate.
template<typename Body> void report_idle(benchmark::State& state, Body&& body)
{
    const auto before = bench::allocation_count();
    for (auto _ : state)
        body();
    const auto allocations = bench::allocation_count() - before;
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_frame"]
        = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["allocs"] = static_cast<double>(allocations);
}

void frame_idle(benchmark::State& state)
{
    Size size = sizes[state.range(0)];
    Rig rig(size);
    report_idle(state, [&] { rig.tick(); });
}
BENCHMARK(frame_idle)->Arg(0)->Arg(1);

// The message loop's whole pass while nothing happens, less its Sleep(10): a look for a
// message, then the frame tick with its tick count, in full screen on the headless display.
void frame_idle_pass(benchmark::State& state)
{
    Size size = sizes[state.range(0)];
    Rig rig(size);
    rig.app->enter_fullscreen(0);
    platform::MSG message {};
    auto pass = [&] {
        if (platform::PeekMessage(&message, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&message);
            platform::DispatchMessage(&message);
        }
        rig.app->game().frame_tick(false);
    };
    for (int i = 0; i < 40; ++i)
        pass();
    report_idle(state, pass);
}
BENCHMARK(frame_idle_pass)->Arg(0)->Arg(1);

double cpu_seconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double idle_seconds()
{
    const char* configured = std::getenv("CORVANE_IDLE_SECONDS");
    return configured != nullptr ? std::atof(configured) : 10.0;
}

// The body's share of a core while it runs, from the process's CPU time.
template<typename Body> double cpu_share(Body&& body)
{
    const double cpu_before = cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    body();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    return wall > 0.0 ? (cpu_seconds() - cpu_before) / wall : 0.0;
}

std::chrono::steady_clock::time_point idle_end()
{
    return std::chrono::steady_clock::now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(idle_seconds()));
}

// The first reference: nothing but the loop's Sleep(10), a hundred times a second. What waking
// a sleeping thread costs on this machine is the floor of any loop that sleeps.
double sleep_window()
{
    return cpu_share([] {
        for (const auto end = idle_end(); std::chrono::steady_clock::now() < end;)
            platform::Sleep(10);
    });
}

// The second reference: the application's frame tick, then Sleep(10), called directly, with no
// message loop around it: all that an idle pass has to do.
double tick_window()
{
    Rig rig(sizes[0]);
    rig.app->enter_fullscreen(0);
    return cpu_share([&] {
        for (const auto end = idle_end(); std::chrono::steady_clock::now() < end;) {
            rig.app->game().frame_tick(false);
            platform::Sleep(10);
        }
    });
}

// The subject: the application in full screen on the headless display, its message loop
// running with nothing to do until the window is closed.
double loop_window()
{
    Rig rig(sizes[0]);
    rig.app->enter_fullscreen(0);
    platform::HWND window = rig.app->game().window();
    std::thread closer([window] {
        std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds()));
        platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
    });
    const double share = cpu_share([&] { rig.app->run(); });
    closer.join();
    return share;
}

// The share of a core the message loop takes while nothing happens, against both references,
// in windows of 10 s (or CORVANE_IDLE_SECONDS) taken in turns: five rounds of one window each,
// the medians set against each other, so that the machine's load, which drifts over minutes,
// falls on the subject and its references alike.
void idle_loop_cpu(benchmark::State& state)
{
    constexpr int rounds = 5;
    std::vector<double> sleep;
    std::vector<double> tick;
    std::vector<double> loop;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            sleep.push_back(sleep_window());
            tick.push_back(tick_window());
            loop.push_back(loop_window());
        }
    }
    state.counters["loop_core_pct"] = 100.0 * median(loop);
    state.counters["tick_core_pct"] = 100.0 * median(tick);
    state.counters["sleep_core_pct"] = 100.0 * median(sleep);
    if (median(sleep) > 0.0) {
        state.counters["loop_x_sleep"] = median(loop) / median(sleep);
        state.counters["tick_x_sleep"] = median(tick) / median(sleep);
    }
    if (median(tick) > 0.0)
        state.counters["loop_x_tick"] = median(loop) / median(tick);
    // The goal: the loop's own pass adds at most a fifth to what its wake-ups cost.
    state.counters["goal_loop_x_sleep"] = 1.2;
}
BENCHMARK(idle_loop_cpu)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);

void frame_list_scrolling(benchmark::State& state)
{
    Size size = sizes[state.range(0)];
    Rig rig(size);
    rig.menu->open(u"Main", {}, gui::FromOutside::yes);
    rig.settle();
    gui::VListElement& list = *rig.menu->list();
    gui::Pair at = list.position() + gui::Pair {list.size().x / 2, list.size().y / 2};
    gui::PointerEvent press {at.x, at.y, 0, 0, 1, 0};
    rig.app->dispatch_pointer(press);
    int step = 0;
    time_frames(state, [&] {
        // The pen drags the list up and down by a few rows.
        int dy = (step++ / 20) % 2 == 0 ? -6 : 6;
        press.y += dy;
        press.time += 16;
        rig.app->dispatch_pointer_move(press);
        rig.tick();
    });
}
BENCHMARK(frame_list_scrolling)->Arg(0)->Arg(1);

void frame_overlay_fading(benchmark::State& state)
{
    Size size = sizes[state.range(0)];
    Rig rig(size);
    int frames = 0;
    time_frames(state, [&] {
        // Nine painted frames dim the screen; then the overlay goes and comes again.
        if (frames++ % 9 == 0) {
            if (rig.app->top_form() == rig.overlay.get())
                rig.app->remove_form(*rig.overlay, gui::Animate::no);
            rig.app->push_form(*rig.overlay, gui::Overlay::yes, gui::Animate::no);
        }
        rig.tick();
    });
}
BENCHMARK(frame_overlay_fading)->Arg(0)->Arg(1);

void frame_transition(benchmark::State& state)
{
    Size size = sizes[state.range(0)];
    Rig rig(size);
    time_frames(state, [&] {
        if (rig.app->transition() == nullptr) {
            if (rig.app->top_form() == rig.form_b.get())
                rig.app->remove_form(*rig.form_b, gui::Animate::yes);
            else
                rig.app->push_form(*rig.form_b, gui::Overlay::no, gui::Animate::yes);
        }
        rig.tick();
    });
}
BENCHMARK(frame_transition)->Arg(0)->Arg(1);

// What the SDL backend does with each presented frame on its own thread: upload the RGB565
// pixels into a streaming texture and show it. Without a display server SDL's offscreen driver
// stands in.
void sdl_present_upload(benchmark::State& state)
{
    Size size = sizes[state.range(0)];
    if (std::getenv("DISPLAY") == nullptr)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("SDL has no video driver");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, size.width, size.height, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565,
                               SDL_TEXTUREACCESS_STREAMING, size.width, size.height)
                                    : nullptr;
    if (texture == nullptr) {
        state.SkipWithError("no SDL texture");
    } else {
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(size.width * size.height), 0x07E0);
        time_frames(state, [&] {
            SDL_UpdateTexture(texture, nullptr, pixels.data(), size.width * 2);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        });
    }
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(sdl_present_upload)->Arg(0)->Arg(1);

// The caller's side of presenting: the display kit hands the back buffer to the screen.
void screen_present_copy(benchmark::State& state)
{
    Size size = sizes[state.range(0)];
    setenv("CORVANE_DISPLAY", "headless", 1);
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(size.width * size.height), 0x07E0);
    auto& screen = platform::Screen::instance();
    time_frames(state, [&] { screen.present(pixels.data(), size.width * 2, size.width, size.height); });
}
BENCHMARK(screen_present_copy)->Arg(0)->Arg(1);

} // namespace

// SDL's video drivers keep allocations until the process ends; they are not ours to report.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    for (const char* arg : {"/0", "/1"})
        for (const char* frame : {"frame_idle", "frame_idle_pass", "frame_list_scrolling",
                 "frame_overlay_fading", "frame_transition", "sdl_present_upload", "screen_present_copy"})
            reporter.compare(
                frame + std::string(arg), "frame_memcpy" + std::string(arg), "memcpy of one frame");
    return bench::run_benchmarks(argc, argv, reporter);
}
