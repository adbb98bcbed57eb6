/*
 * Works out the screen's size, density and orientation from the shared host settings, and changes
 * them. Readers go through current_screen_geometry, which reads the settings again only when its
 * stamp is out of date. Width and height are stored unrotated, and the orientation is applied on
 * reading.
 */
#include "platform/display/screen_geometry.h"

#include "platform/host_settings.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

// A value out of range is replaced by the fallback, not moved to the nearest limit.
int setting_in_range(const char* key, int fallback, long long low, long long high)
{
    long long value = host_setting_int(key, fallback);
    return value >= low && value <= high ? static_cast<int>(value) : fallback;
}

ScreenGeometry read_screen_geometry()
{
    ScreenGeometry geometry;
    geometry.width = setting_in_range("screen_width", geometry.width, 1, largest_screen_side);
    geometry.height = setting_in_range("screen_height", geometry.height, 1, largest_screen_side);
    geometry.dpi = setting_in_range("screen_dpi", geometry.dpi, 1, largest_screen_dpi);
    geometry.orientation = setting_in_range("screen_orientation", 0, 0, 3);
    // Orientations 1 and 3 lie sideways: a stored 240x320 is reported as 320x240.
    if (geometry.orientation % 2 == 1)
        std::swap(geometry.width, geometry.height);
    return geometry;
}

} // namespace

ScreenGeometry current_screen_geometry()
{
    // A frame asks for the screen many times over; while the settings stay as they were, the
    // geometry worked out last on this thread still holds.
    struct Kept {
        HostSettingsStamp stamp;
        ScreenGeometry geometry;
    };
    thread_local Kept kept;
    if (!kept.stamp.current()) {
        // Stamped before reading, so a setting changed during the read leaves the stamp outdated
        // and the next call reads again.
        kept.stamp = HostSettingsStamp::now();
        kept.geometry = read_screen_geometry();
    }
    return kept.geometry;
}

// Returns how many windows the message was posted to, or -1 for an orientation outside 0 to 3. The
// setting is stored first, so a window handling the message finds the new orientation.
int rotate_screen(int orientation)
{
    if (orientation < 0 || orientation > 3)
        return -1;
    set_host_setting("screen_orientation", std::to_string(orientation));
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    int told = 0;
    for (HWND window : windows)
        told += PostMessage(window, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0) ? 1 : 0;
    return told;
}

// Refuses the whole change if one value is out of range. Unlike rotate_screen, it posts no message
// to windows.
bool set_screen(int width, int height, int dpi)
{
    if (width < 1 || width > largest_screen_side || height < 1 || height > largest_screen_side || dpi < 1
        || dpi > largest_screen_dpi)
        return false;
    const std::string w = std::to_string(width), h = std::to_string(height), d = std::to_string(dpi);
    return set_host_settings({{"screen_width", w}, {"screen_height", h}, {"screen_dpi", d}});
}

int scaled_to_screen(int length_at_96_dpi)
{
    // Multiplies first and then truncates: 5 at 144 dpi is 720 / 96, which gives 7.
    return length_at_96_dpi * current_screen_geometry().dpi / 96;
}

} // namespace platform
