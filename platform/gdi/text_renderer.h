#pragma once

// Measuring and drawing one line of text with a face: both walk the same advances, so what is
// measured is what is drawn.

#include "platform/gdi/device_context.h"
#include "platform/gdi/font_engine.h"

namespace platform {

// The width of the text; extents (when given) gets the cumulative width after every unit. The
// second unit of a surrogate pair adds nothing.
int measure_units(FaceInstance& face, const char16_t* text, int count, int* extents);
// How many leading units have an extent within max_extent.
int count_fitting(FaceInstance& face, const char16_t* text, int count, int max_extent);
// DrawText of a context: returns the text height.
int draw_line(
    DeviceContext& context, FaceInstance& face, const char16_t* text, int count, RECT& rect, UINT format);
// The smallest rectangle holding every pixel the same draw_line may change; empty (all 0) when
// it changes none.
RECT line_ink_box(const DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
    RECT rect, UINT format);

} // namespace platform
