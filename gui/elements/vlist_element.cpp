/*
 * Keeps a window of loaded rows over an adapter's items, and scrolls, paints and passes input
 * through it. The loaded rows lie strictly between index_above and index_below, and scroll_offset
 * is the top of the first one relative to the list, so adding or dropping a row at the top must
 * change the offset by its height for the rest to stay put. fill_viewport restores this window
 * before painting, while measuring a growing list and in each frame step. A row with index -1 has
 * left the data but takes up space until it has collapsed. Callbacks may reset or delete the list,
 * so release and on_key check the alive flag after them.
 */
#include "gui/elements/vlist_element.h"

#include "gui/elements/key_table.h"
#include "gui/elements/list_motion.h"
#include "gui/graphics/render_target.h"
#include "gui/skin/properties.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace gui {

std::unique_ptr<Element> create_vlist_element()
{
    return std::make_unique<VListElement>();
}

VListElement::VListElement()
    : highlight_op(std::make_unique<CopyOp>())
{
    // The rows are outside the element tree, so the list has to be stepped each frame to notice
    // that one of them changed.
    set_steps_every_frame(true);
}

VListElement::~VListElement()
{
    *alive = false;
    // Forgotten without a cancelled release: no event reaches a row while the list is being
    // destroyed.
    pressed_row = nullptr;
    rows.clear();
}

void VListElement::set_scroll_borders(int top, int bottom)
{
    min_scroll_border = top;
    max_scroll_border = bottom;
}

void VListElement::set_selected(int index)
{
    selected_index = index;
    // All loaded rows are updated because the old selection has to lose its look as well as the
    // new one gain it.
    for (auto& row : rows)
        update_item_state(*row);
    make_dirty();
}

void VListElement::set_highlight(const Picture& picture, std::unique_ptr<PixelOp> op)
{
    highlight = picture;
    // A null op becomes a plain copy, so paint can dereference highlight_op without a check.
    highlight_op = op ? std::move(op) : std::make_unique<CopyOp>();
}

void VListElement::set_adapter(VListAdapter* adapter)
{
    source = adapter;
    // The count is kept and the rows are dropped, so the new adapter is asked for its own rows at
    // the next fill. reset leaves the selection alone, which is why it is cleared here.
    reset(item_count);
    selected_index = -1;
}

void VListElement::reset(int count)
{
    // Must come before rows.clear(), since it sends a cancelled release to the pressed row.
    release_pressed();
    item_count = std::max(count, 0);
    rows.clear();
    key_index = -1.0;
    index_above = -1;
    index_below = 0;
    loaded_total = 0;
    content_total = 0;
    animating_rows = 0;
    scroll_offset = min_scroll_border;
    scroll_velocity = 0.0;
    // Makes the next fill_viewport call refit once, so that a list started near its end is also
    // filled from above.
    relayout = true;
    if (grows)
        request_layout();
    else
        make_dirty();
}

void VListElement::scroll_to(int index)
{
    // Jumping would delete the row under the pen, so the call does nothing during a press.
    if (pressed_row)
        return;
    reset(item_count);
    const int first = std::clamp(index, 0, item_count);
    // Nothing is loaded here; the empty window is just placed. For index 10 the window is above 9
    // and below 10, so the next fill loads row 10 with its top at the upper border. With index
    // equal to the count there is nothing to load below, and refit fills the list upward.
    index_above = first - 1;
    index_below = first;
    key_index = -1.0;
    scroll_offset = min_scroll_border;
}

ItemElement* VListElement::item(int index) const
{
    // Collapsing rows carry index -1, so without this test a search for -1 would return one of
    // them.
    if (index < 0)
        return nullptr;
    for (const auto& row : rows)
        if (row->index == index)
            return row.get();
    return nullptr;
}

void VListElement::refresh_item(int index)
{
    // An index inside the window may still have no row, so the lookup can come back empty.
    if (index_above < index && index < index_below)
        if (ItemElement* row = item(index))
            place_item(*row, index, RowPlacement::refreshed);
}

void VListElement::refresh_all()
{
    for (auto& row : rows)
        if (row->index != -1)
            place_item(*row, row->index, RowPlacement::refreshed);
}

void VListElement::clear_animating(ItemElement& row)
{
    // The count follows the flags, or a row unloaded mid-growth would block growing for good.
    if (row.animating) {
        row.animating = 0;
        --animating_rows;
    }
}

void VListElement::remove_index(int index)
{
    // The count drops even when the item is not loaded. Past index_below no loaded index depends
    // on it, so that is all there is to do. Otherwise the indices close up: with rows 3 to 6
    // loaded, removing 4 marks that row -1, turns 5 and 6 into 4 and 5, and moves index_below from
    // 7 to 6.
    item_count = std::max(item_count - 1, 0);
    if (index >= index_below)
        return;
    if (index_above >= index)
        --index_above;
    for (auto& row : rows) {
        if (row->index == index) {
            if (pressed_row == row.get())
                release_pressed();
            clear_animating(*row);
            // The row stays in the list with index -1 so that step_rows can shrink it smoothly
            // before erasing it.
            row->index = -1;
        } else if (row->index > index) {
            --row->index;
        }
    }
    --index_below;
}

std::unique_ptr<ItemElement> VListElement::create_row(int index)
{
    if (!source)
        return nullptr;
    std::unique_ptr<Element> made;
    source->create_item(made, *this, index);
    // Only item elements can be rows; anything else counts as refused.
    auto* row = dynamic_cast<ItemElement*>(made.get());
    if (!row)
        return nullptr;
    // Ownership moves from the general pointer to the typed one. On the refusal path above, an
    // element of another kind is deleted with its pointer.
    made.release();
    return std::unique_ptr<ItemElement>(row);
}

void VListElement::place_item(ItemElement& row, int index, RowPlacement flag)
{
    // The index is set before update so that the row can tell which item it shows. Fitting follows
    // because new content may change the height, and the state comes last because it compares the
    // index with the selection.
    row.index = index;
    row.update(*this, flag);
    row.set_visible(true);
    fit_item(row);
    update_item_state(row);
}

void VListElement::fit_item(ItemElement& row)
{
    if (!row.layout_pending())
        return;
    // The width is placed first, and the preferred height is asked for afterwards, so that it can
    // take the width into account.
    row.place_x(0, size().x);
    row.place_y(0, row.get_height_range().preferred);
}

int VListElement::laid_out_height(const ItemElement& row) const
{
    // The full height a row is heading for; displayed_height is what it takes up now while it
    // grows or shrinks.
    return row.size().y;
}

void VListElement::update_item_state(ItemElement& row)
{
    // If a child of the row has captured the press, the child is being pressed and the row keeps
    // its ordinary look.
    const bool pressed = pressed_row == &row && row.captured() == nullptr;
    // Without the -1 test, collapsing rows would look selected whenever nothing is selected.
    const bool selected = row.index != -1 && row.index == selected_index;
    struct State {
        const char16_t* id;
        bool shown;
    };
    // Exactly one of the three is shown, with pressed winning over selected. A row whose skin
    // lacks one of these children skips it.
    const State states[] = {
        {u"#vlist_normal", !pressed && !selected},
        {u"#vlist_pressed", pressed},
        {u"#vlist_selected", selected && !pressed},
    };
    for (const State& s : states) {
        if (Element* child = row.find(s.id)) {
            child->set_listener(nullptr);
            child->set_visible(s.shown);
        }
    }
}

void VListElement::release_pressed()
{
    if (!pressed_row)
        return;
    ItemElement* row = pressed_row;
    forwarded.down = 0;
    forwarded.cancelled = 1;
    // The row is told while pressed_row still points at it. Its look is updated after the pointer
    // is cleared, or it would stay pressed.
    row->mouse_button(forwarded);
    pressed_row = nullptr;
    update_item_state(*row);
}

VListElement::Hit VListElement::item_at(const PointerEvent& event) const
{
    // Event and list positions share one coordinate system, while the returned point is relative
    // to the row. A collapsing row takes the hit but yields no row, so it cannot be pressed.
    int top = static_cast<int>(scroll_offset) + position().y;
    for (const auto& row : rows) {
        const int height = static_cast<int>(row->displayed_height);
        if (event.y >= top && event.y < top + height) {
            if (row->index == -1)
                return {};
            return {row.get(), {event.x - position().x, event.y - top}};
        }
        top += height;
    }
    return {};
}

int VListElement::viewport_height() const
{
    // Using its own height would keep a growing list from loading the rows it needs in order to
    // grow.
    if (!grows)
        return size().y;
    // A growing list may be as tall as the form, which the application sizes to its client area.
    const Element* top = this;
    while (top->parent())
        top = top->parent();
    return top->size().y;
}

void VListElement::drop_row(Rows::iterator row)
{
    if (pressed_row == row->get())
        release_pressed();
    const int shown = static_cast<int>((*row)->displayed_height);
    loaded_total -= shown;
    // Mirrors how step_rows adds up the content: a collapsing row counts with its shown height, a
    // live one with its full height.
    content_total -= (*row)->index == -1 ? shown : laid_out_height(**row);
    clear_animating(**row);
    rows.erase(row);
}

std::optional<int> VListElement::load_edge_row(Edge edge)
{
    // Both indices name the next item to load at their edge, not a loaded one.
    const int index = edge == Edge::top ? index_above : index_below;
    auto row = create_row(index);
    if (!row) {
        // Upward the index is dropped from the data; downward the list simply ends sooner.
        if (edge == Edge::top)
            remove_index(index);
        else
            item_count = std::max(item_count - 1, 0);
        return std::nullopt;
    }
    place_item(*row, index, RowPlacement::loaded);
    const int height = laid_out_height(*row);
    row->displayed_height = height;
    loaded_total += height;
    content_total += height;
    if (edge == Edge::top) {
        rows.insert(rows.begin(), std::move(row));
        --index_above;
    } else {
        rows.push_back(std::move(row));
        ++index_below;
    }
    return height;
}

void VListElement::load_above()
{
    // Taking the new height off the offset keeps the loaded rows still: at offset 30, a row of 50
    // gives -20. A refused row leaves the offset alone, and the loop still ends because
    // remove_index lowered index_above.
    while (index_above != -1 && scroll_offset > 0)
        if (const auto height = load_edge_row(Edge::top))
            scroll_offset -= *height;
}

void VListElement::unload_above()
{
    // Drops rows that lie wholly above the list. At offset -70 a first row of 50 goes, the offset
    // becomes -20 and index_above takes its index, so load_above can bring it back.
    while (!rows.empty() && rows.front()->displayed_height < -scroll_offset) {
        ItemElement& row = *rows.front();
        scroll_offset += static_cast<int>(row.displayed_height);
        if (row.index != -1)
            index_above = row.index;
        drop_row(rows.begin());
    }
}

void VListElement::load_below(int viewport)
{
    // loaded_total plus scroll_offset is the bottom edge of the loaded rows. A refusal lowers
    // item_count, which ends the loop in time.
    while (index_below < item_count && loaded_total + scroll_offset < viewport)
        load_edge_row(Edge::bottom);
}

void VListElement::unload_below(int viewport)
{
    // Tests the top edge of the last row. A row just loaded by load_below starts above the
    // viewport's end, so it is not dropped again at once.
    while (!rows.empty()
        && loaded_total + scroll_offset - static_cast<int>(rows.back()->displayed_height) > viewport) {
        if (rows.back()->index != -1)
            index_below = rows.back()->index;
        drop_row(rows.end() - 1);
    }
}

void VListElement::refit(int viewport)
{
    const int bottom = viewport - max_scroll_border;
    const double gap = bottom - (loaded_total + scroll_offset);
    if (gap > 0)
        scroll_offset = std::min(scroll_offset + gap, static_cast<double>(min_scroll_border));
    // With a bottom of 300, 200 pixels loaded at offset 0 and rows of 40, two rows fit and leave
    // the offset at 0. The third has 20 free, so the offset becomes -20 and the last row ends
    // exactly at 300.
    while (index_above != -1 && loaded_total + scroll_offset < bottom) {
        const double free_space = bottom - loaded_total - scroll_offset;
        const auto height = load_edge_row(Edge::top);
        // The new row pushes the others down; only what overflows the bottom moves the offset.
        if (height && *height > free_space)
            scroll_offset += free_space - *height;
    }
    relayout = false;
}

void VListElement::fill_viewport()
{
    const int viewport = viewport_height();
    // Each edge is loaded before it is trimmed. The offset limits in between apply while the
    // highlight travels, and stop it from pulling the first or last row past its border.
    load_above();
    if (key_speed < 0 && index_above == -1)
        scroll_offset = std::min(scroll_offset, static_cast<double>(min_scroll_border));
    unload_above();
    load_below(viewport);
    if (key_speed > 0 && index_above != -1 && index_below == item_count)
        scroll_offset
            = std::max(scroll_offset, static_cast<double>(viewport - loaded_total - max_scroll_border));
    unload_below(viewport);
    if (relayout)
        refit(viewport);
}

void VListElement::clamp_grow()
{
    if (!grows)
        return;
    // A growing list stops hard at both ends. The top test comes second and so wins for short
    // content: with height 300, 200 loaded and no borders, the offset goes to 100 and then back to
    // 0.
    const double lowest = size().y - max_scroll_border - loaded_total;
    if (index_below == item_count && scroll_offset < lowest) {
        scroll_offset = lowest;
        scroll_velocity = 0.0;
    }
    if (index_above == -1 && scroll_offset > min_scroll_border) {
        scroll_offset = min_scroll_border;
        scroll_velocity = 0.0;
    }
}

void VListElement::paint(RenderTarget& target, Pair offset)
{
    fill_viewport();
    // Rounding down instead of towards zero keeps the steps even when the offset crosses zero. The
    // element's own paint is then limited to the strips above and below the rows.
    const int band = static_cast<int>(std::floor(scroll_offset));
    const Pair list_size = size();
    if (band > 0) {
        ClipScope above(target, offset, {list_size.x, band});
        Element::paint(target, offset);
    }
    const int below = list_size.y - loaded_total - band;
    if (below > 0) {
        ClipScope under(target, {offset.x, offset.y + band + loaded_total}, {list_size.x, below});
        Element::paint(target, offset);
    }
    {
        ClipScope whole(target, offset, list_size);
        int y = offset.y + band;
        for (auto& row : rows) {
            const int height = static_cast<int>(row->displayed_height);
            ClipScope clip(target, {offset.x, y}, {list_size.x, height});
            row->render(target, {offset.x, y});
            y += height;
        }
    }
    if (highlight.is_empty() || key_index < 0.0)
        return;
    const Band spot = position_of(key_index);
    // Row positions are on the screen; the highlight is drawn where the list itself is painted,
    // which inside a render cache or an animation is not the list's screen position.
    const int y = static_cast<int>(spot.y) - position().y + offset.y;
    highlight.draw(target, {offset.x, y}, {list_size.x, static_cast<int>(spot.height)}, *highlight_op);
}

void VListElement::layout_x()
{
    Element::layout_x();
    for (auto& row : rows) {
        // The rows get no layout from the element tree, so a new list width has to be passed on to
        // them here.
        row->request_layout();
        fit_item(*row);
    }
}

void VListElement::layout_y()
{
    Element::layout_y();
    relayout = true;
    const int height = size().y;
    // When the last row is loaded, a shrinking list moves its rows up by the lost height, so its
    // end stays in view.
    if (height < last_height && index_below == item_count)
        scroll_offset -= last_height - height;
    last_height = height;
}

void VListElement::measure_y(SizeRange& range)
{
    Element::measure_y(range);
    if (!grows)
        return;
    // Rows must be loaded before measuring, because loaded_total is the height being asked for.
    fill_viewport();
    // The anchors size the list by its preferred height, which must hold the rows to grow.
    const int rows_height = loaded_total + min_scroll_border + max_scroll_border;
    range.minimum = std::max(range.minimum, rows_height);
    range.preferred = std::max(range.preferred, rows_height);
}

void VListElement::on_visibility_changed(bool shown)
{
    Element::on_visibility_changed(shown);
    // Rows are not children, so the change would not reach them otherwise.
    for (auto& row : rows)
        row->set_visible(shown);
}

bool VListElement::mouse_move(const PointerEvent& event)
{
    drag.add_point(event);
    const int height = size().y;
    // The height is a divisor below, so an empty list stops here.
    if (!drag.tracking() || height == 0)
        return true;
    const int dy = drag.last_delta().y;
    const double over_top = scroll_offset - min_scroll_border;
    const double free_bottom = (height - loaded_total - max_scroll_border) - scroll_offset;
    // Dragging further past an end gets harder: at height 400, being 100 over moves the rows at
    // half the pen's speed, and at 200 they stop. Dragging back is not slowed.
    double resistance = 1.0;
    if (dy > 0 && index_above == -1 && over_top > 0)
        resistance = std::max(0.0, 1.0 - 2.0 * over_top / height);
    else if (dy < 0 && index_below == item_count && free_bottom > 0)
        resistance = std::max(0.0, 1.0 - 2.0 * free_bottom / height);
    scroll_offset += dy * resistance;
    clamp_grow();
    if (pressed_row && drag.hold_time() < 0.0)
        release_pressed();
    forwarded.time = event.time;
    key_index = -1.0;
    make_dirty();
    return true;
}

bool VListElement::mouse_button(const PointerEvent& event)
{
    drag.start(event);
    if (event.down)
        press(event);
    else
        release(event);
    return true;
}

void VListElement::press(const PointerEvent& event)
{
    release_pressed();
    key_index = -1.0;
    make_dirty();
    // A press on a moving list just catches it and does not press a row.
    if (scroll_velocity != 0.0)
        return;
    const Hit hit = item_at(event);
    if (!hit.row)
        return;
    pressed_row = hit.row;
    forwarded = PointerEvent {hit.point.x, hit.point.y, event.time, event.flag, 1, 0};
    hit.row->mouse_button(forwarded);
    // The row's handler may have released the press. The look is set after the call because a
    // capture by a child is known only then.
    if (pressed_row)
        update_item_state(*pressed_row);
}

void VListElement::release(const PointerEvent& event)
{
    key_index = -1.0;
    make_dirty();
    // A cancelled release (capture lost, an ancestor hidden) carries no real pen position.
    if (event.cancelled) {
        release_pressed();
        return;
    }
    if (!pressed_row) {
        const double over_top = scroll_offset - min_scroll_border;
        const double free_bottom = (size().y - loaded_total - max_scroll_border) - scroll_offset;
        // Past an end there is no fling, so brake_and_settle can bring the rows back at once.
        if ((index_above == -1 && over_top > 0) || (index_below == item_count && free_bottom > 0))
            scroll_velocity = 0.0;
        else
            scroll_velocity = std::clamp(-drag.vy(), -motion::fling_limit, motion::fling_limit);
        return;
    }
    scroll_velocity = 0.0;
    const Hit hit = item_at(event);
    if (hit.row != pressed_row)
        release_pressed();
    if (!pressed_row)
        return;
    ItemElement* row = pressed_row;
    // A copy of the shared pointer outlives the list, so the flag can still be read after a
    // callback has deleted it.
    const std::shared_ptr<bool> still_alive = alive;
    if (row->captured()) {
        const int top = event.y - hit.point.y;
        row->mouse_button(PointerEvent {event.x - position().x, event.y - top, event.time, event.flag, 0, 0});
        // The child's click may have reset the list, deleting the row, or deleted the list;
        // either released the press first.
        if (*still_alive && pressed_row == row) {
            pressed_row = nullptr;
            update_item_state(*row);
        }
        return;
    }
    // No child took the press, so it counts as a click on the item. The row stays pressed during
    // the call and gets a cancelled release afterwards, so it does not handle the click as well.
    activate(row->index);
    if (*still_alive && pressed_row == row)
        release_pressed();
}

void VListElement::activate(int index)
{
    if (source)
        source->on_item_activated(*this, index);
}

bool VListElement::move_highlight(const KeyEvent& event)
{
    if (!event.down || pressed_row)
        return false;
    const bool has_highlight = key_index >= 0.0;
    if (event.key_code == key::up || event.key_code == key::down) {
        const bool up = event.key_code == key::up;
        // The first key press starts at the visible edge opposite to the direction of travel;
        // later ones add speed, so a held key accelerates.
        if (!has_highlight) {
            const Extent shown = visible_extent();
            if (!shown.found)
                return false;
            key_index = up ? shown.last_index : shown.first_index;
            key_speed = up ? -motion::key_step : motion::key_step;
        } else if (up && key_index > 0) {
            key_speed -= motion::key_step;
        } else if (!up && key_index < item_count - 1) {
            key_speed += motion::key_step;
        }
        make_dirty();
        return true;
    }
    if (event.key_code == key::enter && has_highlight && key_index < item_count) {
        // The highlight may be between two rows, so the index is rounded: 3.6 activates item 4.
        activate(static_cast<int>(key_index + 0.5));
        return true;
    }
    return false;
}

bool VListElement::on_key(const KeyEvent& event)
{
    const std::shared_ptr<bool> still_alive = alive;
    if (move_highlight(event))
        return true;
    if (!*still_alive)
        return true;
    // Letting go limits the speed to one key step, the range in which step_highlight slows down to
    // stop on a row.
    if (!event.down)
        key_speed = std::clamp(key_speed, -motion::key_step, motion::key_step);
    if (key_index >= 0.0) {
        ItemElement* row = item(static_cast<int>(key_index + 0.5));
        return row && row->on_key(event);
    }
    return Element::on_key(event);
}

void VListElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    min_scroll_border = skin.get_point(node, u"scroll_border_min", {}).y;
    max_scroll_border = skin.get_point(node, u"scroll_border_max", {}).y;
    scroll_locked = skin.get_int(node, u"locked", 0) != 0;
    grows = skin.get_int(node, u"grow", 0) != 0;
    highlight = skin.get_picture(node, u"highlight", Picture());
    // -1 stands for no alpha given, and the highlight is then copied opaquely.
    const int alpha = skin.get_int(node, u"highlight_alpha", -1);
    if (alpha == -1)
        highlight_op = std::make_unique<CopyOp>();
    else
        highlight_op = std::make_unique<AlphaOp>(alpha);
}

} // namespace gui
