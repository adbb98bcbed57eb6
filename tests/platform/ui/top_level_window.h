#pragma once

// Top-level windows for the cross-process cases and the roles they start.

#include "platform/ui/window.h"

// A visible top-level window of a class of its own; the class stays registered for the
// process's later cases.
inline platform::HWND make_top_level(
    const char16_t* class_name, const char16_t* title, platform::WNDPROC proc)
{
    platform::WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = class_name;
    platform::RegisterClass(&wc);
    return platform::CreateWindowEx(
        0, class_name, title, platform::WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
}
