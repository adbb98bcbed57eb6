// The per-frame motion of the vertical list: rows growing and collapsing, missing rows, kinetic
// scrolling with its springs, settling, and the travelling keyboard highlight.

#include "gui/elements/list_motion.h"
#include "gui/elements/vlist_element.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

// A row's place on the screen, in the form that position_of and index_at interpolate between.
struct RowTop {
    int index;
    double top;
    double height;
};

// The selectable live rows with their tops, from the list's y plus the offset.
template<typename Rows> std::vector<RowTop> selectable_tops(const Rows& rows, double first_top)
{
    std::vector<RowTop> tops;
    double top = first_top;
    for (const auto& row : rows) {
        // Heights are cut to whole pixels as in paint, so the tops match what is drawn. Collapsing
        // and unselectable rows get no entry, but still push the later ones down.
        const int height = static_cast<int>(row->displayed_height);
        if (row->index != -1 && row->selectable)
            tops.push_back({row->index, top, static_cast<double>(height)});
        top += height;
    }
    return tops;
}

// The last row at or before a place and the first one after it.
struct Neighbours {
    // Both point into the vector given to neighbours, so the caller has to keep it alive while
    // using them. Null means no row on that side.
    const RowTop* before = nullptr;
    const RowTop* after = nullptr;
};

template<typename AtOrBefore> Neighbours neighbours(const std::vector<RowTop>& tops, AtOrBefore at_or_before)
{
    Neighbours n;
    // Relies on the tops being in row order: the last match and the first mismatch are then the
    // two rows around the place.
    for (const RowTop& r : tops) {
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
    const auto tops = selectable_tops(rows, position().y + scroll_offset);
    const auto [d, f] = neighbours(tops, [i](const RowTop& r) { return r.index <= i; });
    if (d && f) {
        const double span = f->index - d->index;
        // Interpolates top and height by the distance to both rows. With row 2 at 100, 40 high,
        // and row 3 at 140, 80 high, index 2.25 gives top 110 and height 50. Unselectable rows
        // between the two widen the span, so the highlight glides over them.
        return {((f->index - i) * d->top + (i - d->index) * f->top) / span,
            ((f->index - i) * d->height + (i - d->index) * f->height) / span, true};
    }
    // Beyond the outermost row its own height serves as the scale: half an index past a row at
    // 200, 40 high, is 220.
    if (d)
        return {d->top + (i - d->index) * d->height, d->height, true};
    if (f)
        return {f->top + (i - f->index) * f->height, f->height, true};
    return {};
}

double VListElement::index_at(double y) const
{
    // The inverse of position_of: with the rows of its example, y 110 gives (10 * 3 + 30 * 2) / 40
    // = 2.25. The divisor cannot be zero, because one top is at or before y and the other after
    // it.
    const auto tops = selectable_tops(rows, position().y + scroll_offset);
    const auto [d, f] = neighbours(tops, [y](const RowTop& r) { return r.top <= y; });
    if (d && f)
        return ((y - d->top) * f->index + (f->top - y) * d->index) / (f->top - d->top);
    // A row of no height has no inside to measure against: it is the index itself.
    if (d)
        return d->height > 0 ? d->index + (y - d->top) / d->height : d->index;
    if (f)
        return f->height > 0 ? f->index + (y - f->top) / f->height : f->index;
    // No selectable row is loaded. Places above the first item can also come out negative, and
    // step_highlight treats both as out of range.
    return -1.0;
}

int VListElement::next_index(double i, bool forward) const
{
    int found = -1;
    for (const auto& row : rows) {
        if (row->index == -1 || !row->selectable)
            continue;
        // Forward stops at the first larger index, while backward keeps overwriting until the
        // nearest smaller one is left. From 3.4 this gives 4 or 3.
        if (forward && row->index > i) {
            found = row->index;
            break;
        }
        if (!forward && row->index < i)
            found = row->index;
    }
    // With no selectable row loaded in that direction, the current index is rounded, which makes
    // it the place to stop.
    return found != -1 ? found : static_cast<int>(i + 0.5);
}

VListElement::Extent VListElement::visible_extent() const
{
    Extent extent;
    const int band_top = position().y + min_scroll_border;
    const int band_bottom = position().y + size().y - max_scroll_border;
    int top = position().y + static_cast<int>(std::floor(scroll_offset));
    for (const auto& row : rows) {
        const int height = static_cast<int>(row->displayed_height);
        // Both comparisons are strict, so a row that merely touches a border does not count as
        // visible.
        const bool shows = top < band_bottom && top + height > band_top;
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
    // The anchor is the item that holds its place on the screen while rows around it change
    // height: the pressed one, else the selected one, else the first in the window.
    if (pressed_row)
        return pressed_row->index;
    if (selected_index != -1)
        return selected_index;
    return index_above + 1;
}

bool VListElement::step_rows(double dt, int anchor)
{
    bool changed = false;
    // Collapsing rows have no index, so the last live index passed tells whether they lie above
    // the anchor.
    int previous = index_above;
    // Both totals are rebuilt from zero in every frame: loaded_total from the heights shown now,
    // content_total from the heights the rows will end up with.
    loaded_total = 0;
    content_total = 0;
    const double step = motion::row_height_speed * dt;
    for (auto it = rows.begin(); it != rows.end();) {
        ItemElement& row = **it;
        row.life_cycle(dt);
        const int before = static_cast<int>(row.displayed_height);
        if (row.index == -1) {
            // Fully collapsed, so the row can go. Its animating flag was already cleared when
            // remove_index took its index away.
            if (approach(row.displayed_height, 0.0, step)) {
                if (pressed_row == &row)
                    release_pressed();
                it = rows.erase(it);
                changed = true;
                continue;
            }
            const int shown = static_cast<int>(row.displayed_height);
            if (previous < anchor) {
                // Moving the offset down by what a row above the anchor lost keeps the rows after
                // it in place.
                double shrink = before - shown;
                // With the first row loaded the rows only move up as far as the top border allows.
                if (index_above == -1)
                    shrink = scroll_offset > 0 ? 0.0 : std::min(shrink, -scroll_offset);
                scroll_offset += shrink;
            }
            loaded_total += shown;
            content_total += shown;
            changed |= shown != before;
            ++it;
            continue;
        }
        // An update may have changed the row's layout, so it is fitted before its target height is
        // read.
        fit_item(row);
        const int target = laid_out_height(row);
        const bool arrived = approach(row.displayed_height, target, step);
        // Flag and counter change together, since fill_gap uses the counter to limit how many rows
        // grow at once.
        if (arrived && row.animating) {
            row.animating = 0;
            --animating_rows;
        } else if (!arrived && !row.animating) {
            row.animating = 1;
            ++animating_rows;
        }
        const int shown = static_cast<int>(row.displayed_height);
        loaded_total += shown;
        content_total += target;
        // The anchor itself grows around its middle: 10 more pixels move the offset up by 5.
        const int change = shown - before;
        // Rows above the anchor grow upward, so that the anchor stays where it is on the screen.
        if (row.index < anchor)
            scroll_offset -= change;
        else if (row.index == anchor)
            scroll_offset -= change / 2.0;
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
    int m = index_above;
    for (const auto& row : rows) {
        if (row->index == -1)
            continue;
        const int f = row->index;
        if (f > m + 1) {
            // A gap at the very top that is not in view needs no rows. Narrowing the window hands
            // those items to load_above: with index_above 4, a first live row 7 and offset -20,
            // index_above becomes 6.
            if (m == index_above && scroll_offset <= 0)
                index_above = f - 1;
            else
                gaps.push_back({m, f});
        }
        m = f;
    }
    if (m + 1 < index_below) {
        // The same at the bottom: if the loaded rows already reach the end of the list, load_below
        // can fetch the rest later.
        if ((size().y - loaded_total) - scroll_offset <= 0)
            index_below = m + 1;
        else
            gaps.push_back({m, index_below});
    }
    // Gaps are filled outward from the anchor, first downward and then upward in reverse, so that
    // the limited number of growing rows goes to the nearest gaps first.
    const auto first_after
        = std::find_if(gaps.begin(), gaps.end(), [&](Gap g) { return g.end - 1 >= anchor; });
    for (auto it = first_after; it != gaps.end(); ++it)
        fill_gap(it->start, it->end, anchor);
    for (auto it = std::make_reverse_iterator(first_after); it != gaps.rend(); ++it)
        fill_gap(it->start, it->end, anchor);
}

void VListElement::fill_gap(int start, int end, int anchor)
{
    if (animating_rows >= motion::growing_rows)
        return;
    const int missing = end - start - 1;
    const int n = std::min(motion::growing_rows - animating_rows, missing);
    if (n <= 0)
        return;
    const bool after_anchor = end - 1 >= anchor;
    // A gap after the anchor is filled from its start and one before it from its end, the side
    // nearer the anchor.
    int first = after_anchor ? start + 1 : end - n;
    if (start < anchor && anchor < end)
        first = std::clamp(anchor - n / 2, start + 1, end - n);
    int last = first + n; // one past
    for (int index = first; index < last;) {
        auto row = create_row(index);
        if (!row) {
            // The later items have moved up by one, so the same index now names the next item and
            // is tried again, with one fewer to go.
            remove_index(index);
            --last;
            continue;
        }
        place_item(*row, index, RowPlacement::loaded);
        // The row starts with no height, so loaded_total is unchanged, and step_rows lets it grow.
        // Its full height goes into content_total at once.
        row->displayed_height = 0.0;
        row->animating = 1;
        ++animating_rows;
        content_total += laid_out_height(*row);
        const auto place = std::find_if(
            rows.begin(), rows.end(), [&](const auto& r) { return r->index != -1 && r->index > index; });
        rows.insert(place, std::move(row));
        ++index;
    }
}

void VListElement::brake_and_settle(double dt)
{
    const bool pen_down = drag.tracking();
    // Uses content_total, not loaded_total, so that the list settles where its end will be once
    // the rows have finished growing.
    const double free_bottom = (size().y - max_scroll_border - content_total) - scroll_offset;
    const double over_top = scroll_offset - min_scroll_border;
    scroll_velocity = brake(scroll_velocity, dt, pen_down && !pressed_row ? PenHold::held : PenHold::free);
    // The spring acts when the list moves further out past an end whose last item is loaded.
    if (scroll_velocity < 0 && index_below == item_count && free_bottom > 0)
        scroll_velocity = spring_brake(scroll_velocity, free_bottom, dt);
    else if (scroll_velocity > 0 && index_above == -1 && over_top > 0)
        scroll_velocity = spring_brake(scroll_velocity, over_top, dt);

    if (pen_down || scroll_velocity != 0.0 || rows.empty())
        return;
    const double step = motion::settle_speed * dt;
    // If both ends have room, as in a short list, the upper border wins.
    if (index_above == -1 && over_top >= 0)
        approach(scroll_offset, min_scroll_border, step);
    else if (index_below == item_count && free_bottom >= 0)
        approach(scroll_offset, size().y - max_scroll_border - content_total, step);
}

void VListElement::life_cycle(double dt)
{
    const double old_offset = scroll_offset;
    const int old_loaded = loaded_total;
    // The list's own children and its own visibility animation step as in any element.
    Element::life_cycle(dt);
    drag.add_offset(dt);
    // Chosen before the rows are stepped, so that both row steps below work around the same item.
    const int anchor = anchor_index();
    bool changed = step_rows(dt, anchor);
    fill_missing(anchor);

    scroll_offset += scroll_velocity * dt;
    clamp_grow();
    fill_viewport();
    if (rows.empty()) {
        scroll_velocity = 0.0;
        scroll_offset = min_scroll_border;
    }
    // Filling may have changed loaded_total, and with it the limits checked before.
    clamp_grow();
    brake_and_settle(dt);

    // Scrolling or growing may have moved another row under the press point, and the press must
    // not then count for the old row.
    if (drag.tracking() && pressed_row && item_at(drag.press()).row != pressed_row)
        release_pressed();
    if (grows && loaded_total != old_loaded)
        request_layout();
    if (is_visible()) {
        // Rows cannot report changes through the element tree, so they are polled here. A hidden
        // list skips both this and the highlight.
        for (const auto& row : rows)
            changed |= row->dirty() || row->layout_pending();
        if (changed || scroll_offset != old_offset)
            make_dirty();
        step_highlight(dt);
    }
}

void VListElement::step_highlight(double dt)
{
    if (key_index < 0.0 || key_speed == 0.0)
        return;
    const Band spot = position_of(key_index);
    // The highlight moves in pixels: its index becomes a place, the speed is applied, and index_at
    // turns the result back. It therefore crosses tall and short rows at the same speed.
    double y = spot.y + key_speed * dt;
    const double speed = std::abs(key_speed);
    // The slowest speed on a whole index means that it has arrived.
    if (speed == motion::least_key_speed && key_index == std::floor(key_index)) {
        key_speed = 0.0;
        y = spot.y;
    } else if (speed <= motion::key_step) {
        const bool forward = key_speed > 0;
        const double next_top = position_of(next_index(key_index, forward)).y;
        const double distance = next_top - spot.y;
        if (std::abs(distance) > motion::key_snap) {
            // Slows at the rate that would reach zero exactly at the next row: speed 100 with 50
            // to go and dt 0.1 gives 90. The least speed keeps it from stalling before the row,
            // and the clamp on y from running past it. Above key_step it runs on without aiming at
            // a row.
            const double slowed = key_speed - key_speed * key_speed / (2.0 * distance) * dt;
            key_speed = forward ? std::max(motion::least_key_speed, slowed)
                                : std::min(-motion::least_key_speed, slowed);
            y = spot.y + key_speed * dt;
            y = forward ? std::min(y, next_top) : std::max(y, next_top);
        } else {
            y = next_top;
            key_speed = 0.0;
        }
    }
    // Has to come before index_at, because it may scroll the rows that y is measured against.
    follow_highlight(y, spot.height);
    const double target = index_at(y);
    if (target < 0.0 || target >= item_count) {
        const Extent shown = visible_extent();
        // Past either end the highlight stops on the outermost visible row there, or disappears
        // when no selectable row is visible.
        key_index = !shown.found ? -1.0 : target < 0.0 ? shown.first_index : shown.last_index;
        key_speed = 0.0;
    } else {
        key_index = target;
    }
    make_dirty();
}

// Scrolls so that the travelling highlight stays in the middle of the list, except where the
// list cannot scroll further in the direction of travel.
void VListElement::follow_highlight(double& y, double height)
{
    double shift
        = (height * 0.5 + y) - ((size().y - max_scroll_border - min_scroll_border) * 0.5 + position().y);
    const bool down = key_speed > 0;
    const bool up = key_speed < 0;
    // Scrolls just when the highlight has passed the middle in its direction of travel, so a
    // highlight starting near an edge first moves by itself.
    if (key_speed == 0.0 || (down && shift < 0) || (up && shift > 0))
        shift = 0;
    if (shift != 0) {
        const Extent shown = visible_extent();
        int last_loaded = -1;
        int first_loaded = -1;
        for (const auto& row : rows) {
            if (row->index == -1)
                continue;
            if (first_loaded == -1)
                first_loaded = row->index;
            last_loaded = row->index;
        }
        // The last item is loaded and the visible rows end within the lower border, so there is
        // nothing left to reveal, and the highlight goes on without scrolling.
        if (down && last_loaded >= item_count - 1 && shown.found
            && shown.bottom <= position().y + size().y - max_scroll_border)
            shift = 0;
        if (up && first_loaded != -1 && first_loaded < 1 && shown.found
            && shown.top >= position().y + min_scroll_border)
            shift = 0;
    }
    if (shift == 0)
        return;
    // With no borders, a list at 0 of height 300 and a highlight at 180, 40 high, the shift is 50:
    // the rows move up by 50 and y becomes 130, still on the same row.
    scroll_offset -= shift;
    clamp_grow();
    fill_viewport();
    y -= shift;
}

} // namespace gui
