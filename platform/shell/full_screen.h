#pragma once

// SHFullScreen: whether the shell shows its task bar, input-panel button and start icon over
// the program's window. The host draws none of them; it keeps the state for tests.

#include "platform/types.h"

namespace platform {

inline constexpr DWORD SHFS_SHOWTASKBAR = 0x0001;
inline constexpr DWORD SHFS_HIDETASKBAR = 0x0002;
inline constexpr DWORD SHFS_SHOWSIPBUTTON = 0x0004;
inline constexpr DWORD SHFS_HIDESIPBUTTON = 0x0008;
inline constexpr DWORD SHFS_SHOWSTARTICON = 0x0010;
inline constexpr DWORD SHFS_HIDESTARTICON = 0x0020;

// Fails for a window that does not exist, for a show and hide of the same thing, and by
// the switch "SHFullScreen".
BOOL SHFullScreen(HWND window, DWORD state);

struct ShellChrome {
    HWND window = nullptr; // the window of the last successful call
    bool task_bar_shown = true;
    bool sip_button_shown = true;
    bool start_icon_shown = true;
};

ShellChrome shell_chrome();

} // namespace platform
