/*
 * Holds the panel's state in one atomic flag that both entry points change through set_panel,
 * which notifies windows only when the state really changes. The rectangles are not stored: each
 * query works them out from the current screen, menu bar and panel heights.
 */
#include "platform/shell/input_panel.h"

#include "platform/display/screen_geometry.h"
#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/shell/menu_bar.h"
#include "platform/ui/window.h"

#include <atomic>
#include <vector>

namespace platform {

namespace {

std::atomic<bool> panel_up = false;

int panel_height()
{
    long long fixed = host_setting_int("sip_height", -1);
    // A setting outside 0 to 1000, or the default of -1, falls through to the scaled height; 0 is
    // a valid fixed height.
    if (fixed >= 0 && fixed <= 1000)
        return static_cast<int>(fixed);
    return scaled_to_screen(input_panel_height_at_96_dpi);
}

BOOL collect_own_window(HWND window, LPARAM param)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId())
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
    return TRUE;
}

void set_panel(bool up)
{
    if (panel_up.exchange(up) == up)
        return;
    std::vector<HWND> ours;
    EnumWindows(collect_own_window, reinterpret_cast<LPARAM>(&ours));
    for (HWND window : ours)
        PostMessage(window, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
}

void fill(SIPINFO& info)
{
    ScreenGeometry screen = current_screen_geometry();
    int bar = menu_bar_height();
    int panel = panel_height();
    info.fdwFlags = panel_up ? SIPF_ON : SIPF_OFF;
    // On a 240 by 320 screen with a bar of 26 and a panel of 80, sip_top is 214: the panel spans
    // 214 to 294, and the visible part ends at 214 when it is up, at 294 when down.
    int sip_top = screen.height - bar - panel;
    info.rcSipRect = {0, sip_top, screen.width, screen.height - bar};
    info.rcVisibleDesktop = {0, bar, screen.width, panel_up ? sip_top : screen.height - bar};
    info.dwImDataSize = 0;
    info.pvImData = nullptr;
}

} // namespace

BOOL SHSipInfo(UINT action, UINT, void* record, UINT)
{
    auto* info = static_cast<SIPINFO*>(record);
    if (!info || info->cbSize < sizeof(DWORD) * 2 + sizeof(RECT) * 2
        || (action != SPI_GETSIPINFO && action != SPI_SETSIPINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (should_fail("SHSipInfo")) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (action == SPI_SETSIPINFO)
        set_panel((info->fdwFlags & SIPF_ON) != 0);
    else
        fill(*info);
    return TRUE;
}

BOOL SHSipPreference(HWND window, SIPSTATE state)
{
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // SIP_UNCHANGED and SIP_INPUTDIALOG match neither branch: the call succeeds and the panel
    // stays as it is.
    if (state == SIP_UP)
        set_panel(true);
    else if (state == SIP_DOWN || state == SIP_FORCEDOWN)
        set_panel(false);
    return TRUE;
}

bool input_panel_up()
{
    return panel_up;
}

} // namespace platform
