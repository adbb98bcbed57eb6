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

struct DeviceContext {
    // Null for the screen's context, which only measures.
    Surface* target = nullptr;
    HFONT font_handle = nullptr;
    std::shared_ptr<FontObject> font;
    COLORREF text_colour = RGB(0, 0, 0);
    COLORREF background_colour = RGB(255, 255, 255);
    int background_mode = OPAQUE;
};

HDC create_memory_dc(Surface& target);
void delete_memory_dc(HDC dc);

} // namespace platform
