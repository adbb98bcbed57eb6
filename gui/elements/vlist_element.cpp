#include "gui/elements/vlist_element.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "gui/elements/key_table.h"
#include "gui/elements/list_motion.h"
#include "gui/graphics/render_target.h"
#include "gui/skin/properties.h"

namespace gui {

std::unique_ptr<Element> create_vlist_element()
{
    return std::make_unique<VListElement>();
}

VListElement::VListElement()
    : highlight_op(std::make_unique<CopyOp>())
{
}

VListElement::~VListElement()
{
    *m_alive = false;
    m_pressed = nullptr;
    m_items.clear();
}

void VListElement::set_scroll_borders(int top, int bottom)
{
    m_scroll_border_min = top;
    m_scroll_border_max = bottom;
}

void VListElement::set_selected(int index)
{
    m_selected = index;
    for (auto& row : m_items)
        update_item_state(*row);
    make_dirty();
}

void VListElement::set_highlight(Picture const& picture, std::unique_ptr<PixelOp> op)
{
    highlight = picture;
    highlight_op = op ? std::move(op) : std::make_unique<CopyOp>();
}

void VListElement::set_adapter(VListAdapter* adapter)
{
    m_adapter = adapter;
    reset(m_count);
    m_selected = -1;
}

void VListElement::reset(int count)
{
    release_pressed();
    m_count = std::max(count, 0);
    m_items.clear();
    m_key_target = -1.0;
    m_above = -1;
    m_below = 0;
    m_loaded_height = 0;
    m_content_height = 0;
    m_animating = 0;
    m_offset = m_scroll_border_min;
    m_velocity = 0.0;
    relayout = true;
    if (m_grow)
        request_layout();
    else
        make_dirty();
}

void VListElement::scroll_to(int index)
{
    if (m_pressed)
        return;
    reset(m_count);
    int const first = std::clamp(index, 0, m_count);
    m_above = first - 1;
    m_below = first;
    m_key_target = -1.0;
    m_offset = m_scroll_border_min;
}

ItemElement* VListElement::item(int index) const
{
    if (index < 0)
        return nullptr;
    for (auto const& row : m_items)
        if (row->index == index)
            return row.get();
    return nullptr;
}

void VListElement::refresh_item(int index)
{
    if (m_above < index && index < m_below)
        if (ItemElement* row = item(index))
            place_item(*row, index, 0);
}

void VListElement::refresh_all()
{
    for (auto& row : m_items)
        if (row->index != -1)
            place_item(*row, row->index, 0);
}

void VListElement::clear_animating(ItemElement& row)
{
    // The count follows the flags, or a row unloaded mid-growth would block growing for good.
    if (row.animating) {
        row.animating = 0;
        --m_animating;
    }
}

void VListElement::remove_index(int index)
{
    m_count = std::max(m_count - 1, 0);
    if (index >= m_below)
        return;
    if (m_above >= index)
        --m_above;
    for (auto& row : m_items) {
        if (row->index == index) {
            if (m_pressed == row.get())
                release_pressed();
            clear_animating(*row);
            row->index = -1;
        } else if (row->index > index) {
            --row->index;
        }
    }
    --m_below;
}

std::unique_ptr<ItemElement> VListElement::create_row(int index)
{
    if (!m_adapter)
        return nullptr;
    std::unique_ptr<Element> made;
    m_adapter->create_item(made, *this, index);
    // Only item elements can be rows; anything else counts as refused.
    auto* row = dynamic_cast<ItemElement*>(made.get());
    if (!row)
        return nullptr;
    made.release();
    return std::unique_ptr<ItemElement>(row);
}

void VListElement::place_item(ItemElement& row, int index, int flag)
{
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
    row.place_x(0, size().x);
    row.place_y(0, row.get_height_range().preferred);
}

int VListElement::laid_out_height(ItemElement const& row) const
{
    return row.size().y;
}

void VListElement::update_item_state(ItemElement& row)
{
    bool const pressed = m_pressed == &row && row.captured() == nullptr;
    bool const selected = row.index != -1 && row.index == m_selected;
    struct State {
        char16_t const* id;
        bool shown;
    };
    State const states[] = {
        {u"#vlist_normal", !pressed && !selected},
        {u"#vlist_pressed", pressed},
        {u"#vlist_selected", selected && !pressed},
    };
    for (State const& s : states) {
        if (Element* child = row.find(s.id)) {
            child->set_listener(nullptr);
            child->set_visible(s.shown);
        }
    }
}

void VListElement::release_pressed()
{
    if (!m_pressed)
        return;
    ItemElement* row = m_pressed;
    forwarded.down = 0;
    forwarded.cancelled = 1;
    row->mouse_button(forwarded);
    m_pressed = nullptr;
    update_item_state(*row);
}

VListElement::Hit VListElement::item_at(PointerEvent const& event) const
{
    int top = static_cast<int>(m_offset) + position().y;
    for (auto const& row : m_items) {
        int const height = static_cast<int>(row->displayed_height);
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
    if (!m_grow)
        return size().y;
    // A growing list may be as tall as the form, which the application sizes to its client area.
    Element const* top = this;
    while (top->parent())
        top = top->parent();
    return top->size().y;
}

void VListElement::drop_row(Rows::iterator row)
{
    if (m_pressed == row->get())
        release_pressed();
    int const shown = static_cast<int>((*row)->displayed_height);
    m_loaded_height -= shown;
    m_content_height -= (*row)->index == -1 ? shown : laid_out_height(**row);
    clear_animating(**row);
    m_items.erase(row);
}

std::optional<int> VListElement::load_edge_row(Edge edge)
{
    int const index = edge == Edge::top ? m_above : m_below;
    auto row = create_row(index);
    if (!row) {
        // Upward the index is dropped from the data; downward the list simply ends sooner.
        if (edge == Edge::top)
            remove_index(index);
        else
            m_count = std::max(m_count - 1, 0);
        return std::nullopt;
    }
    place_item(*row, index, 1);
    int const height = laid_out_height(*row);
    row->displayed_height = height;
    m_loaded_height += height;
    m_content_height += height;
    if (edge == Edge::top) {
        m_items.insert(m_items.begin(), std::move(row));
        --m_above;
    } else {
        m_items.push_back(std::move(row));
        ++m_below;
    }
    return height;
}

void VListElement::load_above()
{
    while (m_above != -1 && m_offset > 0)
        if (auto const height = load_edge_row(Edge::top))
            m_offset -= *height;
}

void VListElement::unload_above()
{
    while (!m_items.empty() && m_items.front()->displayed_height < -m_offset) {
        ItemElement& row = *m_items.front();
        m_offset += static_cast<int>(row.displayed_height);
        if (row.index != -1)
            m_above = row.index;
        drop_row(m_items.begin());
    }
}

void VListElement::load_below(int viewport)
{
    while (m_below < m_count && m_loaded_height + m_offset < viewport)
        load_edge_row(Edge::bottom);
}

void VListElement::unload_below(int viewport)
{
    while (!m_items.empty()
        && m_loaded_height + m_offset - static_cast<int>(m_items.back()->displayed_height) > viewport) {
        if (m_items.back()->index != -1)
            m_below = m_items.back()->index;
        drop_row(m_items.end() - 1);
    }
}

void VListElement::refit(int viewport)
{
    int const bottom = viewport - m_scroll_border_max;
    double const gap = bottom - (m_loaded_height + m_offset);
    if (gap > 0)
        m_offset = std::min(m_offset + gap, static_cast<double>(m_scroll_border_min));
    while (m_above != -1 && m_loaded_height + m_offset < bottom) {
        double const free_space = bottom - m_loaded_height - m_offset;
        auto const height = load_edge_row(Edge::top);
        // The new row pushes the others down; only what overflows the bottom moves the offset.
        if (height && *height > free_space)
            m_offset += free_space - *height;
    }
    relayout = false;
}

void VListElement::fill_viewport()
{
    int const viewport = viewport_height();
    load_above();
    if (m_key_velocity < 0 && m_above == -1)
        m_offset = std::min(m_offset, static_cast<double>(m_scroll_border_min));
    unload_above();
    load_below(viewport);
    if (m_key_velocity > 0 && m_above != -1 && m_below == m_count)
        m_offset = std::max(m_offset, static_cast<double>(viewport - m_loaded_height - m_scroll_border_max));
    unload_below(viewport);
    if (relayout)
        refit(viewport);
}

void VListElement::clamp_grow()
{
    if (!m_grow)
        return;
    double const lowest = size().y - m_scroll_border_max - m_loaded_height;
    if (m_below == m_count && m_offset < lowest) {
        m_offset = lowest;
        m_velocity = 0.0;
    }
    if (m_above == -1 && m_offset > m_scroll_border_min) {
        m_offset = m_scroll_border_min;
        m_velocity = 0.0;
    }
}

void VListElement::paint(RenderTarget& target, Pair offset)
{
    fill_viewport();
    int const band = static_cast<int>(std::floor(m_offset));
    Pair const list_size = size();
    if (band > 0) {
        ClipScope above(target, offset, {list_size.x, band});
        Element::paint(target, offset);
    }
    int const below = list_size.y - m_loaded_height - band;
    if (below > 0) {
        ClipScope under(target, {offset.x, offset.y + band + m_loaded_height}, {list_size.x, below});
        Element::paint(target, offset);
    }
    {
        ClipScope whole(target, offset, list_size);
        int y = offset.y + band;
        for (auto& row : m_items) {
            int const height = static_cast<int>(row->displayed_height);
            ClipScope clip(target, {offset.x, y}, {list_size.x, height});
            row->render(target, {offset.x, y});
            y += height;
        }
    }
    if (highlight.is_empty() || m_key_target < 0.0)
        return;
    Band const spot = position_of(m_key_target);
    // Row positions are on the screen; the highlight is drawn where the list itself is painted,
    // which inside a render cache or an animation is not the list's screen position.
    int const y = static_cast<int>(spot.y) - position().y + offset.y;
    highlight.draw(target, {offset.x, y}, {list_size.x, static_cast<int>(spot.height)}, *highlight_op);
}

void VListElement::layout_x()
{
    Element::layout_x();
    for (auto& row : m_items) {
        row->request_layout();
        fit_item(*row);
    }
}

void VListElement::layout_y()
{
    Element::layout_y();
    relayout = true;
    int const height = size().y;
    if (height < last_height && m_below == m_count)
        m_offset -= last_height - height;
    last_height = height;
}

void VListElement::measure_y(SizeRange& range)
{
    Element::measure_y(range);
    if (!m_grow)
        return;
    fill_viewport();
    int const borders = m_scroll_border_min + m_scroll_border_max;
    range.minimum = std::max(range.minimum, m_loaded_height + borders);
    range.preferred = std::max(range.preferred, borders);
}

void VListElement::on_visibility_changed(bool shown)
{
    Element::on_visibility_changed(shown);
    for (auto& row : m_items)
        row->set_visible(shown);
}

bool VListElement::mouse_move(PointerEvent const& event)
{
    m_tracker.add_point(event);
    int const height = size().y;
    if (!m_tracker.tracking() || height == 0)
        return true;
    int const dy = m_tracker.last_delta().y;
    double const over_top = m_offset - m_scroll_border_min;
    double const free_bottom = (height - m_loaded_height - m_scroll_border_max) - m_offset;
    double resistance = 1.0;
    if (dy > 0 && m_above == -1 && over_top > 0)
        resistance = std::max(0.0, 1.0 - 2.0 * over_top / height);
    else if (dy < 0 && m_below == m_count && free_bottom > 0)
        resistance = std::max(0.0, 1.0 - 2.0 * free_bottom / height);
    m_offset += dy * resistance;
    clamp_grow();
    if (m_pressed && m_tracker.hold_time() < 0.0)
        release_pressed();
    forwarded.time = event.time;
    m_key_target = -1.0;
    make_dirty();
    return true;
}

bool VListElement::mouse_button(PointerEvent const& event)
{
    m_tracker.start(event);
    if (event.down)
        press(event);
    else
        release(event);
    return true;
}

void VListElement::press(PointerEvent const& event)
{
    release_pressed();
    m_key_target = -1.0;
    make_dirty();
    if (m_velocity != 0.0)
        return;
    Hit const hit = item_at(event);
    if (!hit.row)
        return;
    m_pressed = hit.row;
    forwarded = PointerEvent {hit.point.x, hit.point.y, event.time, event.flag, 1, 0};
    hit.row->mouse_button(forwarded);
    if (m_pressed)
        update_item_state(*m_pressed);
}

void VListElement::release(PointerEvent const& event)
{
    m_key_target = -1.0;
    make_dirty();
    // A cancelled release (capture lost, an ancestor hidden) carries no real pen position.
    if (event.cancelled) {
        release_pressed();
        return;
    }
    if (!m_pressed) {
        double const over_top = m_offset - m_scroll_border_min;
        double const free_bottom = (size().y - m_loaded_height - m_scroll_border_max) - m_offset;
        if ((m_above == -1 && over_top > 0) || (m_below == m_count && free_bottom > 0))
            m_velocity = 0.0;
        else
            m_velocity = std::clamp(-m_tracker.vy(), -motion::fling_limit, motion::fling_limit);
        return;
    }
    m_velocity = 0.0;
    Hit const hit = item_at(event);
    if (hit.row != m_pressed)
        release_pressed();
    if (!m_pressed)
        return;
    ItemElement* row = m_pressed;
    if (row->captured()) {
        int const top = event.y - hit.point.y;
        row->mouse_button(PointerEvent {event.x - position().x, event.y - top, event.time, event.flag, 0, 0});
        m_pressed = nullptr;
        update_item_state(*row);
        return;
    }
    std::shared_ptr<bool> const alive = m_alive;
    activate(row->index);
    if (*alive && m_pressed == row)
        release_pressed();
}

void VListElement::activate(int index)
{
    if (m_adapter)
        m_adapter->on_item_activated(*this, index);
}

bool VListElement::move_highlight(KeyEvent const& event)
{
    if (!event.down || m_pressed)
        return false;
    bool const has_highlight = m_key_target >= 0.0;
    if (event.key_code == key::up || event.key_code == key::down) {
        bool const up = event.key_code == key::up;
        if (!has_highlight) {
            Extent const shown = visible_extent();
            if (!shown.found)
                return false;
            m_key_target = up ? shown.last_index : shown.first_index;
            m_key_velocity = up ? -motion::key_step : motion::key_step;
        } else if (up && m_key_target > 0) {
            m_key_velocity -= motion::key_step;
        } else if (!up && m_key_target < m_count - 1) {
            m_key_velocity += motion::key_step;
        }
        make_dirty();
        return true;
    }
    if (event.key_code == key::enter && has_highlight && m_key_target < m_count) {
        activate(static_cast<int>(m_key_target + 0.5));
        return true;
    }
    return false;
}

bool VListElement::on_key(KeyEvent const& event)
{
    std::shared_ptr<bool> const alive = m_alive;
    if (move_highlight(event))
        return true;
    if (!*alive)
        return true;
    if (!event.down)
        m_key_velocity = std::clamp(m_key_velocity, -motion::key_step, motion::key_step);
    if (m_key_target >= 0.0) {
        ItemElement* row = item(static_cast<int>(m_key_target + 0.5));
        return row && row->on_key(event);
    }
    return Element::on_key(event);
}

void VListElement::load(PropertiesImpl const& skin, SkinNode const* node)
{
    Element::load(skin, node);
    m_scroll_border_min = skin.get_point(node, u"scroll_border_min", {}).y;
    m_scroll_border_max = skin.get_point(node, u"scroll_border_max", {}).y;
    m_locked = skin.get_int(node, u"locked", 0) != 0;
    m_grow = skin.get_int(node, u"grow", 0) != 0;
    highlight = skin.get_picture(node, u"highlight", Picture());
    int const alpha = skin.get_int(node, u"highlight_alpha", -1);
    if (alpha == -1)
        highlight_op = std::make_unique<CopyOp>();
    else
        highlight_op = std::make_unique<AlphaOp>(alpha);
}

} // namespace gui
