#pragma once

// One line of text drawn by GDI over a copy of the background, then copied back into the
// 16-bit target with every changed pixel flagged by the text bit.

#include "gui/graphics/colour.h"
#include "gui/graphics/font.h"
#include "gui/graphics/pair.h"
#include "gui/graphics/render_target.h"

#include <string_view>

namespace gui {

enum class HAlign { left = 0, center = 1, right = 2, justify = 3 };
enum class VAlign { top = 0, vcenter = 1, bottom = 2 };
enum class Ellipsis { off, on };

// Draws the text into the rectangle (position, size) of the target, clipped by its clip.
// Always 0; an empty text, a target without a view or a text surface that cannot be made
// draws nothing.
int draw_text(const Font& font, RenderTarget& target, Colour colour, std::u16string_view text, Pair position,
    Pair size, HAlign h_align, VAlign v_align, Ellipsis ellipsis);
// The same for a caller that draws the line again and again: the hint, kept by the caller
// between calls, finds the line as it was laid out last time without looking it up.
int draw_text(const Font& font, RenderTarget& target, Colour colour, std::u16string_view text, Pair position,
    Pair size, HAlign h_align, VAlign v_align, Ellipsis ellipsis, platform::LineHint& hint);

// The DrawText flags of an alignment and the ellipsis choice.
platform::UINT text_flags(HAlign h_align, VAlign v_align, Ellipsis ellipsis);

// The process-wide text surface's size, (0,0) before the first draw.
Pair text_surface_size();

} // namespace gui
