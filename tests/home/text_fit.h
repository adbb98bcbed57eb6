#pragma once

// Whether a text element shows its whole text: its own size, measured as a growing text would
// be, against the box the layout gave it.

#include "gui/elements/text_element.h"

namespace test {

// The text's own size along one axis, measured as a growing text would be: its width, or the
// height of its lines where that is more than the box's own.
inline int measured_as_growing(gui::TextElement& text, void (gui::TextElement::*measure)(gui::SizeRange&))
{
    const bool grew = text.grow();
    text.set_grow(true);
    text.invalidate_lines();
    gui::SizeRange range;
    (text.*measure)(range);
    text.set_grow(grew);
    text.invalidate_lines();
    return range.preferred;
}

inline int natural_width(gui::TextElement& text)
{
    return measured_as_growing(text, &gui::TextElement::measure_x);
}

inline int natural_height(gui::TextElement& text)
{
    return measured_as_growing(text, &gui::TextElement::measure_y);
}

// A wrapped text fits when all its lines fit the height; another one when its line fits both ways.
inline bool fits_its_box(gui::TextElement& text)
{
    if (!text.wrap() && natural_width(text) > text.size().x)
        return false;
    return natural_height(text) <= text.size().y;
}

} // namespace test
