/*
 * Copies pixel rectangles between device contexts and reports their capabilities. A context either
 * stands for the screen, reached through callbacks, or has a target surface; BitBlt writes one
 * copy routine for both and runs it on whichever destination applies.
 */
#include "platform/display/screen_geometry.h"
#include "platform/fail_switch.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/screen_dc.h"

namespace platform {

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop)
{
    auto to = find_device_context(dest);
    auto from = find_device_context(source);
    // Zero width or height passes this check; negative sizes do not, so mirrored copies are
    // refused.
    if (!to || !from || rop != SRCCOPY || width < 0 || height < 0 || should_fail("BitBlt")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For a copy within the screen, the surface given by change_screen is both source and
    // destination, so read_screen is not entered inside it.
    auto copy_from = [&](Surface& target) {
        if (from->kind == DcKind::screen && to->kind == DcKind::screen)
            copy_pixels(target, x, y, target, source_x, source_y, width, height);
        else if (from->kind == DcKind::screen)
            read_screen([&](const Surface& screen) {
                copy_pixels(target, x, y, screen, source_x, source_y, width, height);
            });
        else if (from->target)
            copy_pixels(target, x, y, *from->target, source_x, source_y, width, height);
    };
    if (to->kind == DcKind::screen)
        change_screen(copy_from);
    else if (to->target)
        copy_from(*to->target);
    to->drawn = true;
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index)
{
    auto context = find_device_context(dc);
    if (!context)
        return 0;
    ScreenGeometry screen = current_screen_geometry();
    // A context without a target is measured as the screen, which also keeps the target from being
    // dereferenced when null.
    const bool on_screen = context->kind == DcKind::screen || !context->target;
    switch (index) {
    case HORZRES:
        return on_screen ? screen.width : context->target->width();
    case VERTRES:
        return on_screen ? screen.height : context->target->height();
    case BITSPIXEL:
        return 16;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        // The density is the screen's even for a memory context.
        return screen.dpi;
    default:
        return 0;
    }
}

} // namespace platform
