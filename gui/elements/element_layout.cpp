// Measuring and placing: the Element operations that run the anchor arithmetic.
#include "gui/elements/element.h"
#include "gui/elements/listeners.h"

#include <algorithm>

namespace gui {

// The range is only ever raised, so a caller that wants a fresh measure starts it at {0, 0}. The
// element ends up as large as its nominal size or its most demanding child, whichever is greater;
// children overlap rather than add up.
void Element::measure_axis(SizeRange& range, int Pair::*axis)
{
    const int design = nominal_size.*axis;
    range.preferred = std::max(range.preferred, design);
    range.minimum = std::max(range.minimum, design);
    for (const auto& child : child_list) {
        SizeRange c = axis == &Pair::x ? child->get_width_range() : child->get_height_range();
        int m = anchor_min_extent(
            child->anchor(axis), child->min_border.*axis, c.preferred, child->max_border.*axis);
        range.preferred = std::max(range.preferred, m);
        // Swaps the child's preferred size for its minimum while keeping the borders: preferred
        // 40, minimum 20 and borders of 5 each give m = 50 and a minimum of 20 + 50 - 40 = 30.
        range.minimum = std::max(range.minimum, c.minimum + m - c.preferred);
    }
}

void Element::measure_x(SizeRange& range)
{
    measure_axis(range, &Pair::x);
}

void Element::measure_y(SizeRange& range)
{
    measure_axis(range, &Pair::y);
}

SizeRange Element::get_width_range()
{
    if (width_range.stale()) {
        // Zeroed before measuring because -1 is only the stale mark and the measure raises what it
        // finds.
        width_range = {0, 0};
        measure_x(width_range);
    }
    return width_range;
}

SizeRange Element::get_height_range()
{
    if (height_range.stale()) {
        height_range = {0, 0};
        measure_y(height_range);
    }
    return height_range;
}

[[gnu::hot]] void Element::place_x(int x, int width)
{
    if (x == top_left.x && width == dimensions.x && !needs_layout)
        return;
    top_left.x = x;
    dimensions.x = width;
    needs_layout = true;
    height_range.preferred = -1;
    needs_paint = true;
    if (observer != nullptr)
        observer->on_place_x(*this, width);
    layout_x();
}

[[gnu::hot]] void Element::place_y(int y, int height)
{
    if (y == top_left.y && height == dimensions.y && !needs_layout)
        return;
    top_left.y = y;
    dimensions.y = height;
    needs_layout = false;
    needs_paint = true;
    if (observer != nullptr)
        observer->on_place_y(*this, height);
    layout_y();
}

void Element::layout_child_axis(Element& child, int Pair::*axis)
{
    const bool along_x = axis == &Pair::x;
    SizeRange c = along_x ? child.get_width_range() : child.get_height_range();
    const Anchor anchor = child.anchor(axis);
    const int extent = dimensions.*axis;
    int size = anchor_size(anchor, child.min_border.*axis, c.preferred, child.max_border.*axis, extent);
    int offset = anchor_position(anchor, child.min_border.*axis, size, child.max_border.*axis, extent);
    // Offsets are relative to the parent while stored positions are not, so top_left and
    // dimensions must already hold the parent's new values.
    if (along_x)
        child.place_x(top_left.x + offset, size);
    else
        child.place_y(top_left.y + offset, size);
}

void Element::layout_child_x(Element& child)
{
    layout_child_axis(child, &Pair::x);
}

void Element::layout_child_y(Element& child)
{
    layout_child_axis(child, &Pair::y);
}

void Element::layout_x()
{
    // Walks by index and reads the size on each pass, so no iterator is held while a child is
    // being placed.
    for (std::size_t i = 0; i < child_list.size(); ++i)
        layout_child_x(*child_list[i]);
}

void Element::layout_y()
{
    for (std::size_t i = 0; i < child_list.size(); ++i)
        layout_child_y(*child_list[i]);
}

} // namespace gui
