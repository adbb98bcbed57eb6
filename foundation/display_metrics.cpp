#include "foundation/display_metrics.h"

#include "platform/display/display_kit.h"
#include "platform/gdi/gdi.h"

#include <algorithm>

namespace foundation {

using namespace platform;

DisplayMetrics get_display_metrics()
{
    HDC screen = GetDC(nullptr);
    DisplayMetrics metrics;
    metrics.dpi = GetDeviceCaps(screen, LOGPIXELSY);
    metrics.height = GetDeviceCaps(screen, VERTRES);
    metrics.width = GetDeviceCaps(screen, HORZRES);
    metrics.screen = {0, 0, metrics.width, metrics.height};
    // A failed orientation query reads as the upright screen.
    metrics.orientation = std::max(0, Display::orientation());
    ReleaseDC(nullptr, screen);
    return metrics;
}

bool same_display_metrics(const DisplayMetrics& a, const DisplayMetrics& b)
{
    return a.width == b.width && a.height == b.height && a.orientation == b.orientation && a.dpi == b.dpi;
}

} // namespace foundation
