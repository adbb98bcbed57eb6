#pragma once

// The shell's menu bar: a strip of the soft-key labels at the bottom of the screen. The
// system makes an empty one and takes over its two soft keys, which then reach the owner as
// WM_HOTKEY.

#include "platform/types.h"

namespace platform {

struct SHMENUBARINFO {
    DWORD cbSize = 0;
    HWND hwndParent = nullptr;
    DWORD dwFlags = 0;
    UINT nToolBarId = 0;
    HINSTANCE hInstRes = nullptr;
    int nBmpId = 0;
    int cBmpImages = 0;
    HWND hwndMB = nullptr; // out: the menu bar window
    DWORD clrBk = 0;
};

inline constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;

// Sent to the menu bar: wParam the virtual key, lParam's low word the flags to change and
// its high word their new values.
inline constexpr UINT SHCMBM_OVERRIDEKEY = 0x0400 + 403;
inline constexpr WORD SHMBOF_NODEFAULT = 0x0001;
inline constexpr WORD SHMBOF_NOTIFY = 0x0002;

// The menu bar's height at 96 dots per inch, unless the host setting menubar_height says
// otherwise; it grows with the screen's density.
inline constexpr int menu_bar_height_at_96_dpi = 26;

// Makes the menu bar window at the bottom of the screen, owned by hwndParent, and stores it
// in hwndMB. Fails (switch "SHCreateMenuBar") for a missing parent or a wrong cbSize.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);

// The window that takes a key as WM_HOTKEY because a live menu bar overrides it with
// SHMBOF_NOTIFY, or null. Any thread.
HWND hot_key_owner(UINT vk);

int menu_bar_height();

} // namespace platform
