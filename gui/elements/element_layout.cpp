// Measuring and placing: the Element operations that run the anchor arithmetic.
#include "gui/elements/element.h"
#include "gui/elements/listeners.h"

#include <algorithm>

namespace gui {

namespace {

void widen(SizeRange& range, int design, const SizeRange& child, int extent)
{
    range.preferred = std::max(range.preferred, design);
    range.minimum = std::max(range.minimum, design);
    if (extent < 0)
        return;
    range.preferred = std::max(range.preferred, extent);
    range.minimum = std::max(range.minimum, child.minimum + extent - child.preferred);
}

} // namespace

void Element::measure_x(SizeRange& range)
{
    widen(range, m_design_size.x, {}, -1);
    for (const auto& child : m_children) {
        SizeRange c = child->get_width_range();
        int m
            = anchor_min_extent(child->m_anchor_x, child->m_border_min.x, c.preferred, child->m_border_max.x);
        widen(range, m_design_size.x, c, m);
    }
}

void Element::measure_y(SizeRange& range)
{
    widen(range, m_design_size.y, {}, -1);
    for (const auto& child : m_children) {
        SizeRange c = child->get_height_range();
        int m
            = anchor_min_extent(child->m_anchor_y, child->m_border_min.y, c.preferred, child->m_border_max.y);
        widen(range, m_design_size.y, c, m);
    }
}

SizeRange Element::get_width_range()
{
    if (m_width_range.stale()) {
        m_width_range = {0, 0};
        measure_x(m_width_range);
    }
    return m_width_range;
}

SizeRange Element::get_height_range()
{
    if (m_height_range.stale()) {
        m_height_range = {0, 0};
        measure_y(m_height_range);
    }
    return m_height_range;
}

void Element::place_x(int x, int width)
{
    if (x == m_position.x && width == m_size.x && !m_layout_pending)
        return;
    m_position.x = x;
    m_size.x = width;
    m_layout_pending = true;
    m_height_range.preferred = -1;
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

void Element::layout_child_x(Element& child)
{
    SizeRange c = child.get_width_range();
    int w = anchor_size(child.m_anchor_x, child.m_border_min.x, c.preferred, child.m_border_max.x, m_size.x);
    int x = anchor_position(child.m_anchor_x, child.m_border_min.x, w, child.m_border_max.x, m_size.x);
    child.place_x(m_position.x + x, w);
}

void Element::layout_child_y(Element& child)
{
    SizeRange c = child.get_height_range();
    int h = anchor_size(child.m_anchor_y, child.m_border_min.y, c.preferred, child.m_border_max.y, m_size.y);
    int y = anchor_position(child.m_anchor_y, child.m_border_min.y, h, child.m_border_max.y, m_size.y);
    child.place_y(m_position.y + y, h);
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
