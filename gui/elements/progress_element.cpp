/*
 * Sizes the child found as "#line" by a fraction from 0 to 1 and lays out the other children as
 * usual. set_value stores the fraction and requests a layout; layout_x and layout_y then send that
 * child through place_line, which uses the fraction's share where other children use their
 * measured size.
 */
#include "gui/elements/progress_element.h"

namespace gui {

namespace {

// The line's size along one axis: the value's share of what its borders leave, or 0 below 1.
int line_size(Anchor anchor, int border_min, int border_max, int extent, double value)
{
    // A size of 0 leaves just the borders: with an extent of 100, borders of 10 each and a value
    // of 0.5, the share is 80 * 0.5 = 40.
    int room = anchor_min_extent(anchor, border_min, 0, border_max);
    double share = (extent - room) * value;
    int size = share < 1.0 ? 0 : static_cast<int>(share);
    return anchor_size(anchor, border_min, size, border_max, extent);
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
    // Looked up after the base load, when the children exist; it may be null.
    bar = find(u"#line");
    if (bar != nullptr)
        bar->set_listener(nullptr);
}

void ProgressElement::set_value(double value)
{
    // Clamped before the comparison, so 1.5 on a full bar counts as no change.
    value = clamp_double(value, 0.0, 1.0);
    if (value == fraction)
        return;
    fraction = value;
    request_layout();
}

void ProgressElement::place_line(int Pair::*axis)
{
    // Needs no null check, as both callers come here only for a child equal to bar.
    const Anchor anchor = bar->anchor(axis);
    const int border_min = bar->border_min().*axis;
    const int border_max = bar->border_max().*axis;
    const int extent = size().*axis;
    int length = line_size(anchor, border_min, border_max, extent, fraction);
    int offset = anchor_position(anchor, border_min, length, border_max, extent);
    if (axis == &Pair::x)
        bar->place_x(position().x + offset, length);
    else
        bar->place_y(position().y + offset, length);
}

void ProgressElement::layout_x()
{
    for (const auto& child : children()) {
        if (child.get() == bar)
            place_line(&Pair::x);
        else
            layout_child_x(*child);
    }
}

void ProgressElement::layout_y()
{
    // Without a bar no child matches, and all take the ordinary path.
    for (const auto& child : children()) {
        if (child.get() == bar)
            place_line(&Pair::y);
        else
            layout_child_y(*child);
    }
}

} // namespace gui
