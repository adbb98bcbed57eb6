#include "gui/elements/progress_element.h"

namespace gui {

namespace {

struct Axis {
    Anchor anchor;
    int border_min;
    int border_max;
};

// The line's size along one axis: the value's share of what its borders leave, at least 1 or 0.
int line_size(const Axis& axis, int extent, double value)
{
    int room = anchor_min_extent(axis.anchor, axis.border_min, 0, axis.border_max);
    double share = (extent - room) * value;
    int size = share < 1.0 ? 0 : static_cast<int>(share);
    return anchor_size(axis.anchor, axis.border_min, size, axis.border_max, extent);
}

} // namespace

std::unique_ptr<Element> create_progress_element()
{
    return std::make_unique<ProgressElement>();
}

double clamp_double(double x, double low, double high)
{
    if (x < low)
        return low;
    if (x > high)
        return high;
    return x;
}

void ProgressElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    m_line = find(u"#line");
    if (m_line != nullptr)
        m_line->set_listener(nullptr);
}

void ProgressElement::set_value(double value)
{
    value = clamp_double(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    request_layout();
}

void ProgressElement::layout_x()
{
    for (const auto& child : children()) {
        if (child.get() != m_line) {
            layout_child_x(*child);
            continue;
        }
        Axis axis {child->anchor_x(), child->border_min().x, child->border_max().x};
        int w = line_size(axis, size().x, m_value);
        int x = anchor_position(axis.anchor, axis.border_min, w, axis.border_max, size().x);
        child->place_x(position().x + x, w);
    }
}

void ProgressElement::layout_y()
{
    for (const auto& child : children()) {
        if (child.get() != m_line) {
            layout_child_y(*child);
            continue;
        }
        Axis axis {child->anchor_y(), child->border_min().y, child->border_max().y};
        int h = line_size(axis, size().y, m_value);
        int y = anchor_position(axis.anchor, axis.border_min, h, axis.border_max, size().y);
        child->place_y(position().y + y, h);
    }
}

} // namespace gui
