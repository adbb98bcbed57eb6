// Opening each form of the home screen: construction, skin bind, show and the first frame, at
// 240x320 and 480x640. The reference, measured in the same run at the same size, loads the same
// skin node into a bare element, pushes it and paints its first frame: the ratio is what the
// form's binding, rows and list add to the tree it draws.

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

Rig& rig(int index)
{
    static std::map<int, std::unique_ptr<Rig>> rigs;
    auto& made = rigs[index];
    // One application at a time: the previous size's goes first.
    if (made == nullptr) {
        rigs.clear();
        auto& fresh = rigs[index];
        fresh = std::make_unique<Rig>(sizes[index]);
        return *fresh;
    }
    return *made;
}

// Nanoseconds of the reference, by form and size.
std::map<std::pair<int, int>, double>& reference_ns()
{
    static std::map<std::pair<int, int>, double> measured;
    return measured;
}

template<typename Body> double timed(benchmark::State& state, Body&& body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
}

void report(benchmark::State& state, double per_open)
{
    const auto found
        = reference_ns().find({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    if (found != reference_ns().end() && found->second > 0)
        state.counters["x_bare_tree"] = per_open / found->second;
    state.SetItemsProcessed(state.iterations());
}

void bare_tree_open(benchmark::State& state)
{
    Rig& r = rig(static_cast<int>(state.range(1)));
    const char16_t* node = nodes[state.range(0)];
    reference_ns()[{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))}] = timed(state, [&] {
        gui::SkinElement form;
        if (!form.load_from_skin(r.properties, node))
            pelkor::throw_node_not_found_in_skin(node);
        r.app->push_form(form, gui::Overlay::no, gui::Animate::no);
        r.first_frame();
        r.app->remove_form(form, gui::Animate::no);
    });
}

void form_open(benchmark::State& state)
{
    Rig& r = rig(static_cast<int>(state.range(1)));
    const double per_open = timed(state, [&] {
        switch (state.range(0)) {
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
    });
    report(state, per_open);
}

// Arguments: the form (finder, switcher, gesture help, agenda, contacts list, contact card), then
// the size (240x320, 480x640). The
// reference of each pair runs right before it.
void arguments(benchmark::internal::Benchmark* bench)
{
    for (int size = 0; size < 2; ++size)
        for (int form = 0; form < form_count; ++form)
            bench->Args({form, size});
}

} // namespace

BENCHMARK(bare_tree_open)->Apply(arguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(form_open)->Apply(arguments)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
