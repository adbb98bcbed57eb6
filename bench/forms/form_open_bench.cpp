// Opening each form of the home screen: construction, skin bind, show and the first frame, at
// 240x320 and 480x640. The reference loads the same skin node into a bare element, pushes it and
// paints its first frame: the ratio is what the form's binding, rows and list add to the tree it
// draws. Each iteration opens both, on the same application, the one before the other in turns,
// so that the two see the same caches and the same load of the machine.

#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_sizes.h"
#include "device/device.h"
#include "gui/elements/skin_element.h"
#include "gui/shell/application.h"
#include "gui/shell/skin_choice.h"
#include "gui/skin/pelkor.h"
#include "home/forms/form_calendar.h"
#include "home/forms/form_contact.h"
#include "home/forms/form_contacts_list.h"
#include "home/forms/form_finder.h"
#include "home/forms/form_splash.h"
#include "home/forms/form_task.h"
#include "home/home_kinds.h"
#include "platform/gdi/surface.h"
#include "platform/host_settings.h"
#include "support/temp_device_root.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using bench::Size;
using bench::sizes;
const char16_t* const nodes[]
    = {u"FormFinder", u"FormTask", u"FormSplash", u"FormCalendar", u"FormContactsList", u"FormContact"};
constexpr int form_count = 6;

// The application on a headless screen of one size, over a root with a folder of files.
struct Rig {
    explicit Rig(Size size)
    {
        setenv("CORVANE_DISPLAY", "headless", 1);
        platform::set_host_setting("screen_width", std::to_string(size.width));
        platform::set_host_setting("screen_height", std::to_string(size.height));
        platform::set_host_setting("screen_dpi", std::to_string(size.dpi));
        for (int i = 0; i < 12; ++i) {
            std::error_code error;
            std::filesystem::create_directories(root.host("My Documents/folder " + std::to_string(i)), error);
            std::ofstream(root.host("My Documents/file " + std::to_string(i) + ".txt")) << "x";
        }
        app = std::make_unique<gui::Application>(u"Corvane");
        gui::load_language_choice(properties, u"Corvane");
        gui::load_skin_choice(properties, u"Corvane", {}, size.dpi);
        // After the application, whose main window the calendar attaches to.
        phone = std::make_unique<device::Device>(nullptr);
        card.first_name = u"Ada";
        card.last_name = u"Lovelace";
        for (int field : {0, 3, 9, 12}) {
            device::ContactField value;
            value.set_id(field);
            value.text = u"555 0100";
            card.fields.push_back(value);
        }
        frame = platform::create_memory_surface(size.width, size.height);
    }

    void first_frame()
    {
        app->animate(0.016);
        gui::RenderTarget target(*frame);
        app->paint_frame(target);
    }

    test_support::TempDeviceRoot root;
    home::HomeKinds home_kinds;
    gui::Properties properties;
    std::unique_ptr<gui::Application> app;
    // The forms' notification centre; destroyed before the application it attached to.
    std::unique_ptr<device::Device> phone;
    device::Contact card;
    std::unique_ptr<platform::Surface> frame;
};

// Emptied at the end of main: a rig destroyed among the static objects at exit would save the
// device's caches through host objects that are already gone.
std::map<int, std::unique_ptr<Rig>>& rigs()
{
    static std::map<int, std::unique_ptr<Rig>> made;
    return made;
}

Rig& rig(int index)
{
    auto& made = rigs()[index];
    // One application at a time: the previous size's goes first.
    if (made == nullptr) {
        rigs().clear();
        auto& fresh = rigs()[index];
        fresh = std::make_unique<Rig>(sizes[index]);
        return *fresh;
    }
    return *made;
}

void bare_tree_open(Rig& r, const char16_t* node)
{
    gui::SkinElement form;
    if (!form.load_from_skin(r.properties, node))
        pelkor::throw_node_not_found_in_skin(node);
    r.app->push_form(form, gui::Overlay::no, gui::Animate::no);
    r.first_frame();
    r.app->remove_form(form, gui::Animate::no);
}

void form_open(Rig& r, int form)
{
    switch (form) {
    case 0: {
        home::FormFinder finder(r.properties);
        finder.browse(u"/My Documents");
        finder.show();
        r.first_frame();
        break;
    }
    case 1: {
        home::FormTask task(r.properties);
        task.show({10, 10});
        r.first_frame();
        break;
    }
    case 2: {
        home::FormSplash splash(r.properties);
        splash.show(true);
        r.first_frame();
        break;
    }
    case 3: {
        home::FormCalendar calendar(r.properties);
        calendar.show({10, 10});
        r.first_frame();
        break;
    }
    case 4: {
        home::FormContactsList contacts(r.properties);
        contacts.show();
        r.first_frame();
        break;
    }
    default: {
        home::FormContact contact(r.properties);
        contact.show(r.card, {10, 10});
        r.first_frame();
        break;
    }
    }
}

template<typename Body> double seconds_of(Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Timed by hand: the iteration's time is the form's open; the bare tree's is kept beside it.
void form_open_pair(benchmark::State& state)
{
    const int form = static_cast<int>(state.range(0));
    Rig& r = rig(static_cast<int>(state.range(1)));
    double form_seconds = 0.0;
    double bare_seconds = 0.0;
    bool bare_first = true;
    for (auto _ : state) {
        double opened = 0.0;
        if (bare_first)
            bare_seconds += seconds_of([&] { bare_tree_open(r, nodes[form]); });
        opened = seconds_of([&] { form_open(r, form); });
        if (!bare_first)
            bare_seconds += seconds_of([&] { bare_tree_open(r, nodes[form]); });
        bare_first = !bare_first;
        form_seconds += opened;
        state.SetIterationTime(opened);
    }
    const double opens = static_cast<double>(state.iterations());
    state.counters["bare_tree_us"] = 1e6 * bare_seconds / opens;
    if (bare_seconds > 0.0)
        state.counters["x_bare_tree"] = form_seconds / bare_seconds;
    state.SetItemsProcessed(state.iterations());
}

// Arguments: the form (finder, switcher, gesture help, agenda, contacts list, contact card), then
// the size (240x320, 480x640).
void arguments(benchmark::internal::Benchmark* bench)
{
    for (int size = 0; size < 2; ++size)
        for (int form = 0; form < form_count; ++form)
            bench->Args({form, size});
}

} // namespace

BENCHMARK(form_open_pair)
    ->Name("form_open")
    ->Apply(arguments)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The pairs take turns inside each iteration; benchmarks taking turns as well would only build
// the application of the other size again and again.
int main(int argc, char** argv)
{
    bench::RatioReporter reporter;
    const int status = bench::run_benchmarks(argc, argv, reporter, bench::Interleave::no);
    rigs().clear();
    return status;
}
