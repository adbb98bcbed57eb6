#pragma once

// The calendar store's session with the PIM: logged on without a window at first, then, once
// the main window is known, through a second application object logged on with the window,
// which asks for the calendar folder's change messages. The main window's procedure hands
// every message to the session, which turns the change messages into reports to the store's
// listener.

#include "gui/shell/window_message_sink.h"
#include "platform/pim/pim.h"

namespace device {

class CalendarStore;

class CalendarSession final : public gui::WindowMessageSink {
public:
    explicit CalendarSession(CalendarStore& owner);
    ~CalendarSession() override;
    CalendarSession(const CalendarSession&) = delete;
    CalendarSession& operator=(const CalendarSession&) = delete;

    // Asks for the change messages of the calendar folder to the window; false, with the
    // first application object kept, when the store cannot send them.
    bool open(platform::HWND window);
    // Always 0: the window procedure goes on with its own handling.
    platform::LRESULT window_proc(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

    void set_window(platform::HWND window) override { open(window); }
    void on_window_message(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        window_proc(message, wParam, lParam);
    }

    platform::HANDLE heap() const { return process_heap; }
    platform::PimApplication* application() const { return app.get(); }
    platform::HWND attached_window() const { return window; }

private:
    platform::HWND window = nullptr;
    platform::HANDLE process_heap = platform::GetProcessHeap();
    platform::PimRef<platform::PimApplication> app;
    CalendarStore& owner;
};

} // namespace device
