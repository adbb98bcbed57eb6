#pragma once

// The home screen as the program builds it, in the test's own process: the application on a
// headless screen, the Device, the home element kinds and a starter, on a fresh device root
// seeded with the default skin and the language files; and the daemon's end of the queue, so
// that the codes the home form sends can be read back.

#include "device/device.h"
#include "foundation/queue_codes.h"
#include "gui/elements/button_element.h"
#include "gui/shell/application.h"
#include "home/form_main.h"
#include "home/home_kinds.h"
#include "home/icon_page.h"
#include "home/starter.h"
#include "platform/handles.h"
#include "platform/ipc/msg_queue.h"
#include "platform/ui/messages.h"
#include "support/temp_device_root.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace test {

class HomeFormTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        setenv("CORVANE_DISPLAY", "headless", 1);
        app = std::make_unique<gui::Application>(u"Corvane");
        phone = std::make_unique<device::Device>(nullptr);
        const auto options = foundation::queue_options(foundation::QueueEnd::reader);
        queue = platform::CreateMsgQueue(foundation::corvane_queue, &options);
        ASSERT_NE(queue, nullptr);
    }

    void TearDown() override
    {
        starter.reset();
        phone.reset();
        app.reset();
        if (queue != nullptr)
            platform::CloseMsgQueue(queue);
    }

    void start(const std::u16string& word)
    {
        starter = std::make_unique<home::Starter>(word);
        ASSERT_NE(form(), nullptr);
        frames(30);
    }

    home::FormMain* form() const { return starter ? starter->home_form() : nullptr; }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            app->animate(0.04);
    }

    // The codes the home form wrote since the last call.
    std::vector<int> codes()
    {
        std::vector<int> read;
        std::uint8_t byte = 0;
        platform::DWORD size = 0;
        platform::DWORD flags = 0;
        while (platform::ReadMsgQueue(queue, &byte, 1, &size, 0, &flags))
            read.push_back(byte);
        return read;
    }

    void press(int x, int y) { app->dispatch_pointer({x, y, tick += 20, 0, 1, 0}); }
    void move(int x, int y) { app->dispatch_pointer_move({x, y, tick += 20, 0, 1, 0}); }
    void release(int x, int y) { app->dispatch_pointer({x, y, tick += 20, 0, 0, 0}); }

    // Drags the knob from its centre by dx in steps of 8 pixels, laying out between moves as
    // frames would, and lets go.
    void slide_knob(int dx)
    {
        gui::ButtonElement* knob = form()->slider();
        const int x = knob->position().x + knob->size().x / 2;
        const int y = knob->position().y + knob->size().y / 2;
        press(x, y);
        for (int moved = 8; moved <= dx; moved += 8) {
            move(x + moved, y);
            frames(1);
        }
        release(x + dx, y);
    }

    std::unique_ptr<gui::Application> app;
    std::unique_ptr<device::Device> phone;
    home::HomeKinds kinds;
    std::unique_ptr<home::Starter> starter;
    platform::HANDLE queue = nullptr;
    std::uint32_t tick = 1000;
};

} // namespace test
