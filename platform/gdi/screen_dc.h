#pragma once

// The screen as GDI sees it: the image behind the screen's device context, the contexts of
// windows, and the paint contexts that BeginPaint hands out.

#include "platform/gdi/surface.h"
#include "platform/ui/window.h"

#include <functional>

namespace platform {

// Copies a rectangle of one surface into another, clipped to both. The two may be one
// surface, with the rectangles overlapping.
void copy_pixels(
    Surface& to, int x, int y, const Surface& from, int from_x, int from_y, int width, int height);

// Runs the reader over the screen's pixels: the last presented frame, or black at the
// screen's size before the first.
void read_screen(const std::function<void(const Surface&)>& reader);

// Runs the change over the screen's pixels and presents the result as the next frame.
// Changes from several threads follow one another, so that none is lost.
void change_screen(const std::function<void(Surface&)>& change);

// Gathers the screen changes of this thread while it lives and presents them as one frame at
// its end (none when nothing changed), so that a window and the children painted over it
// never show apart. Other threads' changes wait for it.
class ScreenBatch {
public:
    ScreenBatch();
    ~ScreenBatch();
    ScreenBatch(const ScreenBatch&) = delete;
    ScreenBatch& operator=(const ScreenBatch&) = delete;

private:
    bool outermost = false;
};

// A context over the window's client area, starting with what the screen shows under it;
// null (ERROR_INVALID_WINDOW_HANDLE) for a window that is not ours or has no area.
HDC acquire_window_dc(HWND window);
// Puts what was drawn into a window's context on the screen (when the window is visible)
// and frees the context.
void release_window_dc(HDC dc);

// What BeginPaint and EndPaint use unless a test puts another in place.
PaintDcProvider window_paint_dc_provider();

} // namespace platform
