#pragma once

// Whether a text element shows its whole text: its own size, measured as a growing text would
// be, against the box the layout gave it.

#include "gui/elements/text_element.h"

namespace test {

// The text's own width, measured as a growing text would be.
inline int natural_width(gui::TextElement& text)
{
    const bool grew = text.grow();
    text.set_grow(true);
    text.invalidate_lines();
    gui::SizeRange range;
    text.measure_x(range);
    text.set_grow(grew);
    text.invalidate_lines();
    return range.preferred;
}

// The height of the text's lines, or the box's own height where that is more.
inline int natural_height(gui::TextElement& text)
{
    const bool grew = text.grow();
    text.set_grow(true);
    text.invalidate_lines();
    gui::SizeRange range;
    text.measure_y(range);
    text.set_grow(grew);
    text.invalidate_lines();
    return range.preferred;
}

// A wrapped text fits when all its lines fit the height; another one when its line fits both ways.
inline bool fits_its_box(gui::TextElement& text)
{
    if (!text.wrap() && natural_width(text) > text.size().x)
        return false;
    return natural_height(text) <= text.size().y;
}

} // namespace test
