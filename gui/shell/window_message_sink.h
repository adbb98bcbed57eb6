#pragma once

#include "platform/ui/window.h"

namespace gui {

// Where the calendar store hears of appointment changes: every message of the main window is
// offered to it before the default handling.
class WindowMessageSink {
public:
    virtual ~WindowMessageSink() = default;
    virtual void set_window(platform::HWND window) = 0;
    virtual void on_window_message(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
        = 0;
};

} // namespace gui
