#pragma once

// The software input panel: whether it is up, and the part of the screen it leaves visible.
// Raising or lowering it tells this process's top-level windows with WM_SETTINGCHANGE
// (SPI_SETSIPINFO).

#include "platform/types.h"

namespace platform {

inline constexpr UINT SPI_SETSIPINFO = 224;
inline constexpr UINT SPI_GETSIPINFO = 225;
inline constexpr DWORD SIPF_OFF = 0x0000;
inline constexpr DWORD SIPF_ON = 0x0001;

struct SIPINFO {
    DWORD cbSize = 0;
    DWORD fdwFlags = 0;
    RECT rcVisibleDesktop; // the screen above the panel and the menu bar, below the task bar
    RECT rcSipRect;
    DWORD dwImDataSize = 0;
    void* pvImData = nullptr;
};

// SPI_GETSIPINFO fills the record (cbSize must be set); SPI_SETSIPINFO raises or lowers the
// panel by the record's SIPF_ON. Fails for other actions and by the switch "SHSipInfo".
BOOL SHSipInfo(UINT action, UINT param, void* info, UINT ini);

enum SIPSTATE { SIP_UP = 0, SIP_DOWN = 1, SIP_FORCEDOWN = 2, SIP_UNCHANGED = 3, SIP_INPUTDIALOG = 4 };

// The program's wish for the panel while its window has the focus; the host grants it.
BOOL SHSipPreference(HWND window, SIPSTATE state);

// The panel's height at 96 dots per inch (host setting sip_height overrides it).
inline constexpr int input_panel_height_at_96_dpi = 80;

bool input_panel_up();

} // namespace platform
