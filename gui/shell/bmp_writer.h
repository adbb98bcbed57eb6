#pragma once

// 16-bit bit-field bitmaps of whole surfaces, rows bottom-up, as the screen recorder stores
// its frames.

#include "foundation/stream.h"
#include "platform/gdi/surface.h"

namespace gui {

// True when the header, every row and its padding were written in full.
bool write_bmp(const platform::Surface& surface, foundation::Writer& out);

} // namespace gui
