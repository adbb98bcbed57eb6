#pragma once

// Device contexts and GDI objects of the host: what the GDI calls keep between calls.

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

#include <memory>

namespace platform {

struct FontObject {
    LOGFONTW desc;
    std::shared_ptr<FaceInstance> face;
};

enum class DcKind { memory, screen, window };

struct DeviceContext {
    DcKind kind = DcKind::memory;
    // Where drawing goes; null for the screen's context, whose pixels are the screen's own.
    Surface* target = nullptr;
    // A window's context draws into pixels of its own that reach the screen when released.
    std::unique_ptr<Surface> own_pixels;
    HWND window = nullptr;
    POINT origin {0, 0};
    bool drawn = false;
    HFONT font_handle = nullptr;
    std::shared_ptr<FontObject> font;
    COLORREF text_colour = RGB(0, 0, 0);
    COLORREF background_colour = RGB(255, 255, 255);
    int background_mode = OPAQUE;
};

HDC create_memory_dc(Surface& target);
void delete_memory_dc(HDC dc);

// Enters a context made elsewhere (a window's) into the table, with the system font.
HDC add_device_context(std::shared_ptr<DeviceContext> context);
std::shared_ptr<DeviceContext> find_device_context(HDC dc);

} // namespace platform
