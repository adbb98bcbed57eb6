// Measuring and placing: the Element operations that run the anchor arithmetic.
#include "gui/elements/element.h"
#include "gui/elements/listeners.h"

#include <algorithm>

namespace gui {

void Element::measure_axis(SizeRange& range, int Pair::*axis)
{
    const int design = m_design_size.*axis;
    range.preferred = std::max(range.preferred, design);
    range.minimum = std::max(range.minimum, design);
    for (const auto& child : m_children) {
        SizeRange c = axis == &Pair::x ? child->get_width_range() : child->get_height_range();
        int m = anchor_min_extent(
            child->anchor(axis), child->m_border_min.*axis, c.preferred, child->m_border_max.*axis);
        range.preferred = std::max(range.preferred, m);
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

void Element::place_x(int x, int width)
{
    if (x == m_position.x && width == m_size.x && !m_layout_pending)
        return;
    m_position.x = x;
    m_size.x = width;
    m_layout_pending = true;
    height_range.preferred = -1;
    m_dirty = true;
    if (m_listener != nullptr)
        m_listener->on_place_x(*this, width);
    layout_x();
}

void Element::place_y(int y, int height)
{
    if (y == m_position.y && height == m_size.y && !m_layout_pending)
        return;
    m_position.y = y;
    m_size.y = height;
    m_layout_pending = false;
    m_dirty = true;
    if (m_listener != nullptr)
        m_listener->on_place_y(*this, height);
    layout_y();
}

void Element::layout_child_axis(Element& child, int Pair::*axis)
{
    const bool along_x = axis == &Pair::x;
    SizeRange c = along_x ? child.get_width_range() : child.get_height_range();
    const Anchor anchor = child.anchor(axis);
    const int extent = m_size.*axis;
    int size = anchor_size(anchor, child.m_border_min.*axis, c.preferred, child.m_border_max.*axis, extent);
    int offset = anchor_position(anchor, child.m_border_min.*axis, size, child.m_border_max.*axis, extent);
    if (along_x)
        child.place_x(m_position.x + offset, size);
    else
        child.place_y(m_position.y + offset, size);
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
    for (std::size_t i = 0; i < m_children.size(); ++i)
        layout_child_x(*m_children[i]);
}

void Element::layout_y()
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
        layout_child_y(*m_children[i]);
}

} // namespace gui
