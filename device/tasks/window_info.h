#pragma once

// One running program's top-level window, as the switcher and the daemon list it.

#include "platform/types.h"

#include <string>

namespace device {

struct WindowInfo {
    platform::HWND window = nullptr;
    platform::DWORD process_id = 0;
    // Belongs to the TaskList that listed the window.
    platform::HICON icon = nullptr;
    bool closable = true;
    std::u16string class_name;
    std::u16string title;
    std::u16string exe_path;
};

} // namespace device
