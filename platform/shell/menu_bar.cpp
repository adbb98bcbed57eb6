/*
 * Makes menu bar windows and remembers, per bar, which keys it passes on. SHCreateMenuBar creates
 * the window, SHCMBM_OVERRIDEKEY messages to it then fill its key set, and hot_key_owner searches
 * the sets to find the parent that gets a key. The map is shared between threads, so its lock is
 * held around each use; a bar's entry goes with WM_DESTROY.
 */
#include "platform/shell/menu_bar.h"

#include "platform/display/screen_geometry.h"
#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/ui/window.h"

#include <map>
#include <mutex>
#include <set>

namespace platform {

namespace {

// The size of the record on the device; a caller may pass a larger one.
constexpr DWORD smallest_info_size = 36;

constexpr char16_t menu_bar_class[] = u"menu_worker";

struct MenuBars {
    std::mutex lock;
    // Menu bar window -> the keys it passes to its owner as WM_HOTKEY.
    std::map<HWND, std::set<UINT>> notified_keys;
};

MenuBars& menu_bars()
{
    static MenuBars bars;
    return bars;
}

// Nothing changes unless the mask holds SHMBOF_NOTIFY: lParam 0x00020002 gives mask 2 and values 2
// and adds the key, 0x00000002 gives values 0 and removes it.
void override_key(HWND bar, UINT vk, WORD mask, WORD values)
{
    if (!(mask & SHMBOF_NOTIFY))
        return;
    std::lock_guard guard(menu_bars().lock);
    auto& keys = menu_bars().notified_keys[bar];
    if (values & SHMBOF_NOTIFY)
        keys.insert(vk);
    else
        keys.erase(vk);
}

LRESULT menu_bar_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == SHCMBM_OVERRIDEKEY) {
        override_key(hwnd, static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
            HIWORD(static_cast<std::uintptr_t>(lParam)));
        return TRUE;
    }
    // Dropping the entry here keeps a later window given the same handle value from inheriting the
    // keys.
    if (message == WM_DESTROY) {
        std::lock_guard guard(menu_bars().lock);
        menu_bars().notified_keys.erase(hwnd);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

bool register_menu_bar_class()
{
    // Runs once per process; a failed registration is remembered too, so every later
    // SHCreateMenuBar fails.
    static const bool registered = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = menu_bar_proc;
        wc.lpszClassName = menu_bar_class;
        return RegisterClass(&wc) != 0;
    }();
    return registered;
}

} // namespace

int menu_bar_height()
{
    long long fixed = host_setting_int("menubar_height", -1);
    if (fixed >= 0 && fixed <= 200)
        return static_cast<int>(fixed);
    return scaled_to_screen(menu_bar_height_at_96_dpi);
}

BOOL SHCreateMenuBar(SHMENUBARINFO* info)
{
    if (!info || info->cbSize < smallest_info_size || !IsWindow(info->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (should_fail("SHCreateMenuBar") || !register_menu_bar_class()) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // A child of its owner: it never stands in the window table or takes the foreground.
    ScreenGeometry screen = current_screen_geometry();
    int height = menu_bar_height();
    HWND bar = CreateWindowEx(0, menu_bar_class, u"", WS_CHILD | WS_VISIBLE, 0, screen.height - height,
        screen.width, height, info->hwndParent, nullptr, info->hInstRes, nullptr);
    if (!bar)
        return FALSE;
    info->hwndMB = bar;
    return TRUE;
}

HWND hot_key_owner(UINT vk)
{
    std::lock_guard guard(menu_bars().lock);
    // When several bars take the same key, the first in the map's handle order wins, whatever
    // order they were made in.
    for (const auto& [bar, keys] : menu_bars().notified_keys) {
        if (keys.contains(vk) && IsWindow(bar))
            return GetParent(bar);
    }
    return nullptr;
}

} // namespace platform
