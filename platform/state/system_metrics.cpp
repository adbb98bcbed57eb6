#include "platform/state/system_metrics.h"

#include "platform/display/screen_geometry.h"
#include "platform/gdi/icon_image.h"
#include "platform/host_settings.h"

#include <algorithm>

namespace platform {

namespace {

// A setting outside 1..max_icon_side would ask for icons no image can be scaled to. Without a
// setting the icons grow with the screen's density, as a high-density phone's do.
int icon_side(const char* key, int side_at_96_dpi)
{
    const int fallback = std::clamp(scaled_to_screen(side_at_96_dpi), 1, max_icon_side);
    const long long side = host_setting_int(key, fallback);
    return side >= 1 && side <= max_icon_side ? static_cast<int>(side) : fallback;
}

} // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return current_screen_geometry().width;
    case SM_CYSCREEN:
        return current_screen_geometry().height;
    case SM_CXICON:
    case SM_CYICON:
        return icon_side("icon_size", 32);
    case SM_CXSMICON:
    case SM_CYSMICON:
        return icon_side("small_icon_size", 16);
    default:
        return 0;
    }
}

} // namespace platform
