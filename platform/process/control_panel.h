#pragma once

// Control-panel modules. A ".cpl" file of the device is a text descriptor of the applets it
// offers, never code: LoadLibrary on it gives a module whose one entry point, "CPlApplet",
// answers from the descriptor. The file reads
//
//   [controlpanel]
//   init=ok            (or "fail": CPL_INIT answers 0)
//   count=24           (optional: the count CPL_GETCOUNT answers, whatever the applets below)
//   [applet]
//   name=Power
//   info=Battery and power saving
//   help=power.htm
//   icon=settings      (an icon image of the installed data; none gives no icon)
//
// with one [applet] section per applet, in index order. As with modules of the table, the host
// setting "module.<title>=off" (e.g. module.cplmain=off) makes one missing and
// "module.<title>.CPlApplet=off" takes its entry point away.

#include "platform/process/modules.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr UINT CPL_INIT = 1;
inline constexpr UINT CPL_GETCOUNT = 2;
inline constexpr UINT CPL_INQUIRE = 3;
inline constexpr UINT CPL_SELECT = 4;
inline constexpr UINT CPL_DBLCLK = 5;
inline constexpr UINT CPL_STOP = 6;
inline constexpr UINT CPL_EXIT = 7;
inline constexpr UINT CPL_NEWINQUIRE = 8;

inline constexpr std::size_t CPL_NAME_LENGTH = 32;
inline constexpr std::size_t CPL_INFO_LENGTH = 64;
inline constexpr std::size_t CPL_HELP_LENGTH = 128;

// Texts are copied as a module's own wcsncpy would: one that fills its field has no
// terminator, so a reader stays within the field.
struct NEWCPLINFO {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwHelpContext = 0;
    std::intptr_t lData = 0;
    HICON hIcon = nullptr;
    WCHAR szName[CPL_NAME_LENGTH] = {};
    WCHAR szInfo[CPL_INFO_LENGTH] = {};
    WCHAR szHelpFile[CPL_HELP_LENGTH] = {};
};

using APPLET_PROC = LONG (*)(HWND window, UINT message, LPARAM first, LPARAM second);

// How many control-panel modules a process holds loaded at once; one more fails with
// ERROR_NOT_ENOUGH_MEMORY until one is freed.
inline constexpr std::size_t max_control_panels = 32;

// Whether LoadLibrary hands the name to the control-panel loader.
bool is_control_panel_name(std::u16string_view name);

// A path without a folder is in \Windows. Null with ERROR_MOD_NOT_FOUND for a missing file or
// one switched off, ERROR_BAD_EXE_FORMAT for a file that is no descriptor. The same path
// loaded again gives the same module, counted.
HMODULE load_control_panel(std::u16string_view name);
bool is_control_panel(HMODULE module);
// Null with ERROR_PROC_NOT_FOUND for anything but "CPlApplet".
FARPROC control_panel_entry(HMODULE module, std::u16string_view name);
BOOL free_control_panel(HMODULE module);

} // namespace platform
