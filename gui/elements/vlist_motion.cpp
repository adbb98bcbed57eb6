// The per-frame motion of the vertical list: rows growing and collapsing, missing rows, kinetic
// scrolling with its springs, settling, and the travelling keyboard highlight.

#include <algorithm>
#include <cmath>

#include "gui/elements/list_motion.h"
#include "gui/elements/vlist_element.h"

namespace gui {

namespace {

struct RowTop {
    int index;
    double top;
    double height;
};

// The selectable live rows with their tops, from the list's y plus the offset.
template<typename Rows> std::vector<RowTop> selectable_tops(Rows const& rows, double first_top)
{
    std::vector<RowTop> tops;
    double top = first_top;
    for (auto const& row : rows) {
        int const height = static_cast<int>(row->displayed_height);
        if (row->index != -1 && row->selectable)
            tops.push_back({row->index, top, static_cast<double>(height)});
        top += height;
    }
    return tops;
}

// The last row at or before a place and the first one after it.
struct Neighbours {
    RowTop const* before = nullptr;
    RowTop const* after = nullptr;
};

template<typename AtOrBefore> Neighbours neighbours(std::vector<RowTop> const& tops, AtOrBefore at_or_before)
{
    Neighbours n;
    for (RowTop const& r : tops) {
        if (at_or_before(r))
            n.before = &r;
        else if (!n.after)
            n.after = &r;
    }
    return n;
}

} // namespace

VListElement::Band VListElement::position_of(double i) const
{
    auto const tops = selectable_tops(m_items, position().y + m_offset);
    auto const [d, f] = neighbours(tops, [i](RowTop const& r) { return r.index <= i; });
    if (d && f) {
        double const span = f->index - d->index;
        return {((f->index - i) * d->top + (i - d->index) * f->top) / span,
            ((f->index - i) * d->height + (i - d->index) * f->height) / span, true};
    }
    if (d)
        return {d->top + (i - d->index) * d->height, d->height, true};
    if (f)
        return {f->top + (i - f->index) * f->height, f->height, true};
    return {};
}

double VListElement::index_at(double y) const
{
    auto const tops = selectable_tops(m_items, position().y + m_offset);
    auto const [d, f] = neighbours(tops, [y](RowTop const& r) { return r.top <= y; });
    if (d && f)
        return ((y - d->top) * f->index + (f->top - y) * d->index) / (f->top - d->top);
    // A row of no height has no inside to measure against: it is the index itself.
    if (d)
        return d->height > 0 ? d->index + (y - d->top) / d->height : d->index;
    if (f)
        return f->height > 0 ? f->index + (y - f->top) / f->height : f->index;
    return -1.0;
}

int VListElement::next_index(double i, bool forward) const
{
    int found = -1;
    for (auto const& row : m_items) {
        if (row->index == -1 || !row->selectable)
            continue;
        if (forward && row->index > i) {
            found = row->index;
            break;
        }
        if (!forward && row->index < i)
            found = row->index;
    }
    return found != -1 ? found : static_cast<int>(i + 0.5);
}

VListElement::Extent VListElement::visible_extent() const
{
    Extent extent;
    int const band_top = position().y + m_scroll_border_min;
    int const band_bottom = position().y + size().y - m_scroll_border_max;
    int top = position().y + static_cast<int>(std::floor(m_offset));
    for (auto const& row : m_items) {
        int const height = static_cast<int>(row->displayed_height);
        bool const shows = top < band_bottom && top + height > band_top;
        if (shows && row->index != -1 && row->selectable) {
            if (!extent.found) {
                extent.first_index = row->index;
                extent.top = top;
            }
            extent.last_index = row->index;
            extent.bottom = top + height;
            extent.found = true;
        }
        top += height;
    }
    return extent;
}

int VListElement::anchor_index() const
{
    if (m_pressed)
        return m_pressed->index;
    if (m_selected != -1)
        return m_selected;
    return m_above + 1;
}

bool VListElement::step_rows(double dt, int anchor)
{
    bool changed = false;
    int previous = m_above;
    m_loaded_height = 0;
    m_content_height = 0;
    double const step = motion::row_height_speed * dt;
    for (auto it = m_items.begin(); it != m_items.end();) {
        ItemElement& row = **it;
        row.life_cycle(dt);
        int const before = static_cast<int>(row.displayed_height);
        if (row.index == -1) {
            if (approach(row.displayed_height, 0.0, step)) {
                if (m_pressed == &row)
                    release_pressed();
                it = m_items.erase(it);
                changed = true;
                continue;
            }
            int const shown = static_cast<int>(row.displayed_height);
            if (previous < anchor) {
                double shrink = before - shown;
                // With the first row loaded the rows only move up as far as the top border allows.
                if (m_above == -1)
                    shrink = m_offset > 0 ? 0.0 : std::min(shrink, -m_offset);
                m_offset += shrink;
            }
            m_loaded_height += shown;
            m_content_height += shown;
            changed |= shown != before;
            ++it;
            continue;
        }
        fit_item(row);
        int const target = laid_out_height(row);
        bool const arrived = approach(row.displayed_height, target, step);
        if (arrived && row.animating) {
            row.animating = 0;
            --m_animating;
        } else if (!arrived && !row.animating) {
            row.animating = 1;
            ++m_animating;
        }
        int const shown = static_cast<int>(row.displayed_height);
        m_loaded_height += shown;
        m_content_height += target;
        int const change = shown - before;
        // Rows above the anchor grow upward, so that the anchor stays where it is on the screen.
        if (row.index < anchor)
            m_offset -= change;
        else if (row.index == anchor)
            m_offset -= change / 2.0;
        changed |= change != 0;
        previous = row.index;
        ++it;
    }
    return changed;
}

void VListElement::fill_missing(int anchor)
{
    struct Gap {
        int start; // the loaded index before the gap
        int end; // the loaded index after it
    };
    std::vector<Gap> gaps;
    int m = m_above;
    for (auto const& row : m_items) {
        if (row->index == -1)
            continue;
        int const f = row->index;
        if (f > m + 1) {
            if (m == m_above && m_offset <= 0)
                m_above = f - 1;
            else
                gaps.push_back({m, f});
        }
        m = f;
    }
    if (m + 1 < m_below) {
        if ((size().y - m_loaded_height) - m_offset <= 0)
            m_below = m + 1;
        else
            gaps.push_back({m, m_below});
    }
    auto const first_after
        = std::find_if(gaps.begin(), gaps.end(), [&](Gap g) { return g.end - 1 >= anchor; });
    for (auto it = first_after; it != gaps.end(); ++it)
        fill_gap(it->start, it->end, anchor);
    for (auto it = std::make_reverse_iterator(first_after); it != gaps.rend(); ++it)
        fill_gap(it->start, it->end, anchor);
}

void VListElement::fill_gap(int start, int end, int anchor)
{
    if (m_animating >= motion::growing_rows)
        return;
    int const missing = end - start - 1;
    int const n = std::min(motion::growing_rows - m_animating, missing);
    if (n <= 0)
        return;
    bool const after_anchor = end - 1 >= anchor;
    int first = after_anchor ? start + 1 : end - n;
    if (start < anchor && anchor < end)
        first = std::clamp(anchor - n / 2, start + 1, end - n);
    int last = first + n; // one past
    for (int index = first; index < last;) {
        auto row = create_row(index);
        if (!row) {
            remove_index(index);
            --last;
            continue;
        }
        place_item(*row, index, 1);
        row->displayed_height = 0.0;
        row->animating = 1;
        ++m_animating;
        m_content_height += laid_out_height(*row);
        auto const place = std::find_if(m_items.begin(), m_items.end(),
            [&](auto const& r) { return r->index != -1 && r->index > index; });
        m_items.insert(place, std::move(row));
        ++index;
    }
}

void VListElement::brake_and_settle(double dt)
{
    bool const pen_down = m_tracker.tracking();
    double const free_bottom = (size().y - m_scroll_border_max - m_content_height) - m_offset;
    double const over_top = m_offset - m_scroll_border_min;
    m_velocity = brake(m_velocity, dt, pen_down && !m_pressed ? PenHold::held : PenHold::free);
    if (m_velocity < 0 && m_below == m_count && free_bottom > 0)
        m_velocity = spring_brake(m_velocity, free_bottom, dt);
    else if (m_velocity > 0 && m_above == -1 && over_top > 0)
        m_velocity = spring_brake(m_velocity, over_top, dt);

    if (pen_down || m_velocity != 0.0 || m_items.empty())
        return;
    double const step = motion::settle_speed * dt;
    if (m_above == -1 && over_top >= 0)
        approach(m_offset, m_scroll_border_min, step);
    else if (m_below == m_count && free_bottom >= 0)
        approach(m_offset, size().y - m_scroll_border_max - m_content_height, step);
}

void VListElement::life_cycle(double dt)
{
    double const old_offset = m_offset;
    int const old_loaded = m_loaded_height;
    // The list's own children and its own visibility animation step as in any element.
    Element::life_cycle(dt);
    m_tracker.add_offset(dt);
    int const anchor = anchor_index();
    bool changed = step_rows(dt, anchor);
    fill_missing(anchor);

    m_offset += m_velocity * dt;
    clamp_grow();
    fill_viewport();
    if (m_items.empty()) {
        m_velocity = 0.0;
        m_offset = m_scroll_border_min;
    }
    clamp_grow();
    brake_and_settle(dt);

    if (m_tracker.tracking() && m_pressed && item_at(m_tracker.press()).row != m_pressed)
        release_pressed();
    if (m_grow && m_loaded_height != old_loaded)
        request_layout();
    if (is_visible()) {
        for (auto const& row : m_items)
            changed |= row->dirty() || row->layout_pending();
        if (changed || m_offset != old_offset)
            make_dirty();
        step_highlight(dt);
    }
}

void VListElement::step_highlight(double dt)
{
    if (m_key_target < 0.0 || m_key_velocity == 0.0)
        return;
    Band const spot = position_of(m_key_target);
    double y = spot.y + m_key_velocity * dt;
    double const speed = std::abs(m_key_velocity);
    if (speed == motion::least_key_speed && m_key_target == std::floor(m_key_target)) {
        m_key_velocity = 0.0;
        y = spot.y;
    } else if (speed <= motion::key_step) {
        bool const forward = m_key_velocity > 0;
        double const next_top = position_of(next_index(m_key_target, forward)).y;
        double const distance = next_top - spot.y;
        if (std::abs(distance) > motion::key_snap) {
            double const slowed = m_key_velocity - m_key_velocity * m_key_velocity / (2.0 * distance) * dt;
            m_key_velocity = forward ? std::max(motion::least_key_speed, slowed)
                                     : std::min(-motion::least_key_speed, slowed);
            y = spot.y + m_key_velocity * dt;
            y = forward ? std::min(y, next_top) : std::max(y, next_top);
        } else {
            y = next_top;
            m_key_velocity = 0.0;
        }
    }
    follow_highlight(y, spot.height);
    double const target = index_at(y);
    if (target < 0.0 || target >= m_count) {
        Extent const shown = visible_extent();
        m_key_target = !shown.found ? -1.0 : target < 0.0 ? shown.first_index : shown.last_index;
        m_key_velocity = 0.0;
    } else {
        m_key_target = target;
    }
    make_dirty();
}

// Scrolls so that the travelling highlight stays in the middle of the list, except where the
// list cannot scroll further in the direction of travel.
void VListElement::follow_highlight(double& y, double height)
{
    double shift
        = (height * 0.5 + y) - ((size().y - m_scroll_border_max - m_scroll_border_min) * 0.5 + position().y);
    bool const down = m_key_velocity > 0;
    bool const up = m_key_velocity < 0;
    if (m_key_velocity == 0.0 || (down && shift < 0) || (up && shift > 0))
        shift = 0;
    if (shift != 0) {
        Extent const shown = visible_extent();
        int last_loaded = -1;
        int first_loaded = -1;
        for (auto const& row : m_items) {
            if (row->index == -1)
                continue;
            if (first_loaded == -1)
                first_loaded = row->index;
            last_loaded = row->index;
        }
        if (down && last_loaded >= m_count - 1 && shown.found
            && shown.bottom <= position().y + size().y - m_scroll_border_max)
            shift = 0;
        if (up && first_loaded != -1 && first_loaded < 1 && shown.found
            && shown.top >= position().y + m_scroll_border_min)
            shift = 0;
    }
    if (shift == 0)
        return;
    m_offset -= shift;
    clamp_grow();
    fill_viewport();
    y -= shift;
}

} // namespace gui
