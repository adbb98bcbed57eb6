#pragma once

// Measuring and drawing one line of text with a face: both walk the same advances, so what is
// measured is what is drawn.

#include "platform/gdi/device_context.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/glyph_ink.h"

#include <cstdint>
#include <vector>

namespace platform {

// The width of the text; extents (when given) gets the cumulative width after every unit. The
// second unit of a surrogate pair adds nothing.
int measure_units(FaceInstance& face, const char16_t* text, int count, int* extents);
// How many leading units have an extent within max_extent.
int count_fitting(FaceInstance& face, const char16_t* text, int count, int max_extent);
// A line placed in its rectangle once, for both the box of its ink and its drawing: its glyphs
// with their pens, the bars of its prefix mark and underline, and the box an opaque background
// fills behind it.
struct LaidLine {
    std::vector<PlacedGlyph> glyphs;
    int baseline = 0;
    // The prefix mark is drawn after this many glyphs, -1 without one.
    int mark_after = -1;
    RECT mark {};
    bool underline = false;
    RECT underline_bar {};
    bool background = false;
    RECT background_box {};
    // The part of the target the line may change.
    RECT clip {};
    // The smallest rectangle holding every pixel the line changes; all 0 when it changes none.
    RECT ink {};
    // The width of the line's text, as drawn (0 for a line that cannot be drawn).
    int text_width = 0;
    // Whether there is anything to draw into: a target and a clip that is not empty.
    bool drawable = false;
};

// Lays the line out for the context's target and state, reusing the line's storage.
void lay_out_line(const DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
    const RECT& rect, UINT format, LaidLine& line);
// Draws a line laid out for this context, with its colours as they are now.
void draw_laid_line(DeviceContext& context, const LaidLine& line);
// The same inside a part of the line's clip.
void draw_laid_line(DeviceContext& context, const LaidLine& line, const RECT& within);

// DrawText of a context: returns the text height.
int draw_line(
    DeviceContext& context, FaceInstance& face, const char16_t* text, int count, RECT& rect, UINT format);
// DrawText that hands the line's ink rectangle to ready before drawing, and draws only when it
// returns true, inside the rectangle as ready left it; nothing is handed when the line inks
// nothing. Returns the text height.
int draw_line_with_ink(DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
    const RECT& rect, UINT format, InkReady ready, LineHint* hint = nullptr);
// draw_line_with_ink over a copy of another surface's pixels, then copying back with every
// changed pixel flagged, in one pass over that surface: each pixel p of the line inside area
// blends at p + shift of onto, and takes flag's bits when the blend changes it. False, drawing
// nothing, for a line that cannot be drawn so: one whose glyphs share a pixel, or that has a
// prefix mark, an underline or an opaque background.
bool draw_line_onto(DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
    const RECT& rect, UINT format, const RECT& area, Surface& onto, POINT shift, std::uint16_t flag,
    LineHint* hint = nullptr);
// The smallest rectangle holding every pixel the same draw_line may change; empty (all 0) when
// it changes none.
RECT line_ink_box(const DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
    RECT rect, UINT format);

} // namespace platform
