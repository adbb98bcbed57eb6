// The contacts list form over 5,000 contacts, each with one of the demo device's photos, at
// 240x320 and 480x640: frames while the list is flung through its rows, against a memcpy of one
// frame of the same size measured in the same run; and the most rows the list held alive at once,
// beside the rows its viewport shows. Every fling starts from the same row, so its rows come
// back: "first_pass" forgets the decoded photos before each fling, so that every new row decodes
// its photo; "shown" keeps them, as a list does whose rows were shown before.

#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_sizes.h"
#include "device/device.h"
#include "gui/elements/vlist_element.h"
#include "gui/graphics/render_surface.h"
#include "gui/shell/application.h"
#include "gui/shell/skin_choice.h"
#include "gui/skin/properties.h"
#include "home/forms/form_contacts_list.h"
#include "home/home_kinds.h"
#include "platform/host_settings.h"
#include "platform/pim/pim.h"
#include "platform/pim/pim_seed.h"
#include "platform/pim/pim_store.h"
#include "platform/utf16.h"
#include "support/temp_device_root.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Size;
using bench::sizes;
constexpr int contact_count = 5000;
constexpr double frame_seconds = 0.04;

std::vector<platform::BYTE> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One root for every size, filled once: names in many letters, each contact with a photo.
test_support::TempDeviceRoot& filled_root()
{
    static auto* root = [] {
        auto* made = new test_support::TempDeviceRoot(test_support::RootContents::seeded);
        std::vector<std::vector<platform::BYTE>> photos;
        for (const char* name : {"ann.png", "bo.jpg", "carla.png", "dev.jpg"})
            photos.push_back(file_bytes(std::filesystem::path(CORVANE_DEMO_PHOTO_DIR) / name));
        for (int i = 0; i < contact_count; ++i) {
            platform::ContactSeed contact;
            const std::u16string n = platform::utf8_to_utf16(std::to_string(i));
            contact.first_name = std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"nna" + n;
            contact.last_name = u"Last" + n;
            contact.photo = photos[static_cast<std::size_t>(i) % photos.size()];
            platform::add_pim_item(platform::olFolderContacts, platform::contact_values(contact),
                platform::ChangeOrigin::device);
        }
        return made;
    }();
    return *root;
}

struct Scene {
    explicit Scene(Size size)
        : screen({size.width, size.height})
    {
        setenv("CORVANE_DISPLAY", "headless", 1);
        platform::set_host_setting("screen_width", std::to_string(size.width));
        platform::set_host_setting("screen_height", std::to_string(size.height));
        platform::set_host_setting("screen_dpi", std::to_string(size.dpi));
        app = std::make_unique<gui::Application>(u"Corvane");
        gui::load_language_choice(properties, u"Corvane");
        gui::load_skin_choice(properties, u"Corvane", {}, size.dpi);
        phone = std::make_unique<device::Device>(nullptr);
        phone->fill_contacts();
        form = std::make_unique<home::FormContactsList>(properties);
        form->show();
        for (int i = 0; i < 50; ++i)
            frame();
        list = form->list_element();
    }
    ~Scene()
    {
        form.reset();
        phone.reset();
        app.reset();
    }

    void frame()
    {
        app->animate(frame_seconds);
        if (app->needs_repaint(gui::PreviousPaint::counts))
            app->paint_frame(screen);
        most_alive = std::max(most_alive, list != nullptr ? list->items().size() : 0);
    }

    // A quick upward stroke over the list from the middle of its rows, so that the rows glide the
    // whole fling without meeting an end.
    void fling()
    {
        list->scroll_to(contact_count / 2);
        list->fill_viewport();
        const int x = list->position().x + list->size().x / 2;
        const int bottom = list->position().y + list->size().y * 9 / 10;
        const int top = list->position().y + list->size().y / 10;
        app->dispatch_pointer({x, bottom, now += 1000, 0, 1, 0});
        app->dispatch_pointer_move({x, (bottom + top) / 2, now += 40, 0, 1, 0});
        app->dispatch_pointer_move({x, top, now += 40, 0, 1, 0});
        app->dispatch_pointer({x, top, now += 10, 0, 0, 0});
    }

    // Rows that fit the list's height, counting a part row at each end.
    int viewport_rows() const
    {
        const auto& items = list->items();
        if (items.empty() || items.front()->size().y <= 0)
            return 0;
        return static_cast<int>(std::ceil(static_cast<double>(list->size().y) / items.front()->size().y)) + 1;
    }

    home::HomeKinds home_kinds;
    gui::Properties properties;
    std::unique_ptr<gui::Application> app;
    std::unique_ptr<device::Device> phone;
    std::unique_ptr<home::FormContactsList> form;
    gui::VListElement* list = nullptr;
    gui::RenderSurface screen;
    std::size_t most_alive = 0;
    std::uint32_t now = 1000;
};

void frame_memcpy(benchmark::State& state, Size size)
{
    const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height * 2;
    std::vector<std::uint8_t> from(bytes, 0x5A);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

enum class Photos { forgotten, shown };

// Times the frames of flings by hand; the strokes that start each fling are not timed.
void list_scroll(benchmark::State& state, Size size, Photos photos)
{
    filled_root();
    Scene scene(size);
    if (scene.list == nullptr || scene.list->count() != contact_count) {
        state.SkipWithError("the list does not hold every contact");
        return;
    }
    if (photos == Photos::shown) {
        scene.fling();
        while (scene.list->velocity() != 0.0)
            scene.frame();
    }
    std::int64_t frames = 0;
    std::int64_t rows_passed = 0;
    for (auto _ : state) {
        if (scene.list->velocity() == 0.0) {
            if (photos == Photos::forgotten)
                scene.phone->contacts().forget_pictures();
            scene.fling();
        }
        const int above = scene.list->above();
        const auto begin = std::chrono::steady_clock::now();
        scene.frame();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        rows_passed += std::abs(scene.list->above() - above);
        ++frames;
    }
    state.counters["most_rows_alive"] = static_cast<double>(scene.most_alive);
    state.counters["viewport_rows"] = scene.viewport_rows();
    // How far the flings carried the list: rows that scrolled past its top per frame.
    state.counters["rows_per_frame"]
        = frames > 0 ? static_cast<double>(rows_passed) / static_cast<double>(frames) : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    filled_root();
    bench::RatioReporter reporter;
    for (const Size& size : sizes) {
        const std::string suffix = "/" + std::to_string(size.width) + "x" + std::to_string(size.height);
        benchmark::RegisterBenchmark(("contacts/reference" + suffix).c_str(), frame_memcpy, size);
        benchmark::RegisterBenchmark(
            ("contacts/first_pass" + suffix).c_str(), list_scroll, size, Photos::forgotten)
            ->UseManualTime();
        benchmark::RegisterBenchmark(("contacts/shown" + suffix).c_str(), list_scroll, size, Photos::shown)
            ->UseManualTime();
    }
    reporter.set_goal_by_name("contacts/first_pass", 10.0);
    reporter.set_goal_by_name("contacts/shown", 5.0);
    return bench::run_benchmarks(argc, argv, reporter);
}
