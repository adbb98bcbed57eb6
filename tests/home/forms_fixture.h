#pragma once

// A fixture application for the forms: the default skin and language as a fresh root holds
// them, a notification centre, and a headless screen of the size asked.

#include "device/notification_center.h"
#include "device/notification_listener.h"
#include "gui/shell/application.h"
#include "gui/shell/skin_choice.h"
#include "gui/skin/properties.h"
#include "home/home_kinds.h"
#include "platform/gdi/surface.h"
#include "platform/host_settings.h"
#include "platform/ui/messages.h"
#include "support/temp_device_root.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace test {

struct ScreenSize {
    int width = 240;
    int height = 320;
    int dpi = 96;
};

inline const std::vector<ScreenSize>& both_screen_sizes()
{
    static const std::vector<ScreenSize> sizes {{240, 320, 96}, {480, 640, 192}};
    return sizes;
}

// Keeps every notification posted while it lives.
class NotificationLog final : public device::NotificationListener {
public:
    void on_notification(const device::Notification& notification) override
    {
        posted.push_back(notification);
    }
    int count(int flag) const
    {
        int found = 0;
        for (const auto& notification : posted)
            found += notification.flags[flag] ? 1 : 0;
        return found;
    }
    std::vector<device::Notification> posted;
};

// The screen, skin and language without a notification centre, for cases whose Device is the
// centre.
class FormsScreenTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override { setenv("CORVANE_DISPLAY", "headless", 1); }

    void start(ScreenSize size = {})
    {
        ASSERT_TRUE(platform::set_host_setting("screen_width", std::to_string(size.width)));
        ASSERT_TRUE(platform::set_host_setting("screen_height", std::to_string(size.height)));
        ASSERT_TRUE(platform::set_host_setting("screen_dpi", std::to_string(size.dpi)));
        app = std::make_unique<gui::Application>(u"Corvane");
        ASSERT_TRUE(gui::load_language_choice(properties, u"Corvane"));
        ASSERT_TRUE(gui::load_skin_choice(properties, u"Corvane", {}, size.dpi));
        screen = platform::create_memory_surface(size.width, size.height);
    }

    // One frame as the full-screen tick runs it.
    void frame(double dt = 0.04)
    {
        app->animate(dt);
        gui::RenderTarget target(*screen);
        app->paint_frame(target);
    }

    // Frames until no transition runs, at most two seconds of them.
    void settle()
    {
        for (int i = 0; i < 50; ++i) {
            frame();
            if (app->transition() == nullptr && i > 2)
                return;
        }
    }

    // A press and release on the element's centre; rows of a list stand in the list's own
    // coordinates, so an element of a row is tapped with the list's position as origin.
    void tap(gui::Element& element, gui::Pair origin = {})
    {
        const gui::Pair centre {origin.x + element.position().x + element.size().x / 2,
            origin.y + element.position().y + element.size().y / 2};
        gui::PointerEvent press;
        press.x = centre.x;
        press.y = centre.y;
        press.down = 1;
        app->dispatch_pointer(press);
        gui::PointerEvent release = press;
        release.down = 0;
        release.time = 50;
        app->dispatch_pointer(release);
    }

    // Runs the messages that wait, as the loop would; whether the quit message was among them.
    static bool quit_posted()
    {
        platform::MSG msg;
        for (int i = 0; i < 100 && platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE); ++i) {
            if (msg.message == platform::WM_QUIT)
                return true;
            platform::TranslateMessage(&msg);
            platform::DispatchMessage(&msg);
        }
        return false;
    }

    home::HomeKinds home_kinds;
    gui::Properties properties;
    std::unique_ptr<gui::Application> app;
    std::unique_ptr<platform::Surface> screen;
};

class FormsTest : public FormsScreenTest {
protected:
    device::NotificationCenter centre;
};

} // namespace test
