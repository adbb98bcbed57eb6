#include "home/icon_page.h"

#include "foundation/cache_encoding.h"
#include "foundation/log.h"
#include "gui/elements/list_motion.h"
#include "gui/elements/multinode_element.h"
#include "gui/graphics/render_target.h"
#include "gui/skin/pelkor.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace home {

namespace {

// Pages per second of the scroll position, and pixels per second of an icon toward its cell.
constexpr double scroll_speed = 4.0;
constexpr double icon_speed = 800.0;
// Seconds the pen rests to enter edit mode, and then to pick up the icon under it.
constexpr double edit_hold = 0.5;
constexpr double pick_up_hold = 0.15;
// A pen step longer than this (squared pixels) is a drag, not a tap on the icon.
constexpr int tap_slop_squared = 10;
// Pixels from the side of the screen at which a dragged icon turns the page.
constexpr int page_edge = 20;
// The delete corner at the top right of a cell, and how quick a tap on it must be.
constexpr int corner_width = 24;
constexpr int corner_top = -4;
constexpr int corner_bottom = 24;
constexpr std::uint32_t tap_ms = 150;
// The wobble of edit mode: eight steps around a circle of 1.3 pixels, each icon a phase apart.
constexpr double wobble_radius = 1.3;
constexpr int wobble_steps = 8;
// 27 steps are 3 beyond three full turns of 8, so neighbouring icons wobble three eighths of a
// turn apart.
constexpr int wobble_phase_step = 27;

void log_dirty(const char* step)
{
    foundation::get_log() << "make_dirty " << step << "\n";
}

// False once clipping has left nothing to draw on, which lets paint() skip the icon.
bool has_area(const gui::RenderTarget& target)
{
    return target.clip_min().x < target.clip_max().x && target.clip_min().y < target.clip_max().y;
}

// The cast drops the fraction, so 1.9 gives page 1. With no pages the result is 0, which is not a
// valid index then; callers still have to check it.
int clamp_page(double page, int pages)
{
    if (pages <= 0)
        return 0;
    return std::clamp(static_cast<int>(page), 0, pages - 1);
}

} // namespace

// Shortens the distance to the goal and keeps the direction. From (30, 40) toward (0, 0) with a
// step of 10, the distance falls from 50 to 40 and the point lands on (24, 32). The step that
// arrives still returns true, so that last move gets its redraw; false means the point was already
// there, which also avoids dividing by zero.
bool move_toward(double& x, double& y, gui::Pair goal, double step)
{
    const double dx = x - goal.x;
    const double dy = y - goal.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance == 0.0)
        return false;
    double left = distance;
    gui::approach(left, 0.0, step);
    x = goal.x + dx * left / distance;
    y = goal.y + dy * left / distance;
    return true;
}

// The % operator keeps the sign of its left side: -3 % 8 is -3, which becomes 5 here. b must be
// positive.
int positive_mod(int a, int b)
{
    const int r = a % b;
    return r < 0 ? r + b : r;
}

IconPage::IconPage()
{
    // The scroll, the hold and the icons' moves advance in every frame.
    set_steps_every_frame(true);
}

IconPage::~IconPage() = default;

void IconPage::load(const gui::PropertiesImpl& skin, const gui::SkinNode* node)
{
    wake();
    Element::load(skin, node);
    for (int i = 0; i < dot_count; ++i) {
        const std::u16string name = u"dot" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        auto* dot = dynamic_cast<gui::MultiNodeElement*>(find(name));
        if (dot == nullptr)
            pelkor::throw_node_not_found(id(), name);
        dot->set_listener(nullptr);
        dot->bind_listener(nullptr);
        dots[static_cast<std::size_t>(i)] = dot;
    }
}

void IconPage::set_grid(int columns, int rows, int icons_per_page)
{
    wake();
    column_count = std::max(columns, 1);
    row_count = std::max(rows, 1);
    per_page = std::max(icons_per_page, 1);
    make_dirty();
}

// At least one pixel each way, since cell_at() and tap_deletes() divide by the result.
gui::Pair IconPage::cell_size() const
{
    return {std::max(size().x / column_count, 1), std::max(size().y / row_count, 1)};
}

std::unique_ptr<HomeIcon> IconPage::insert_icon(int page, int cell, std::unique_ptr<HomeIcon> icon)
{
    wake();
    if (icon)
        icon->set_visible(true);
    page = std::max(page, 0);
    while (page_count() <= page)
        pages.emplace_back();
    Page& cells = pages[static_cast<std::size_t>(page)];
    cell = std::clamp(cell, 0, static_cast<int>(cells.size()));
    if (page == max_pages - 1 && cell == per_page)
        return icon;
    cells.insert(cells.begin() + cell, std::move(icon));
    if (static_cast<int>(cells.size()) > per_page) {
        std::unique_ptr<HomeIcon> last = std::move(cells.back());
        cells.pop_back();
        const auto room = std::find_if(pages.begin(), pages.end(),
            [this](const Page& p) { return static_cast<int>(p.size()) < per_page; });
        if (room != pages.end())
            room->push_back(std::move(last));
        else
            pages.emplace_back().push_back(std::move(last));
    }
    return nullptr;
}

void IconPage::append_where_room(std::unique_ptr<HomeIcon> icon)
{
    wake();
    if (icon)
        icon->set_visible(true);
    const auto room = std::find_if(
        pages.begin(), pages.end(), [this](const Page& p) { return static_cast<int>(p.size()) < per_page; });
    if (room != pages.end())
        room->push_back(std::move(icon));
    else
        pages.emplace_back().push_back(std::move(icon));
}

std::unique_ptr<HomeIcon> IconPage::take_icon(int page, int cell)
{
    wake();
    if (page < 0 || page >= page_count() || cell < 0 || cell >= icon_count(page))
        return nullptr;
    Page& cells = pages[static_cast<std::size_t>(page)];
    std::unique_ptr<HomeIcon> taken = std::move(cells[static_cast<std::size_t>(cell)]);
    cells.erase(cells.begin() + cell);
    if (taken) {
        taken->set_visible(false);
        if (taken.get() == pressed)
            pressed = nullptr;
    }
    return taken;
}

// Counts gaps as well as icons; saved_icon_count() is the one that leaves gaps out.
int IconPage::icon_count(int page) const
{
    if (page < 0 || page >= page_count())
        return 0;
    return static_cast<int>(pages[static_cast<std::size_t>(page)].size());
}

// Null means either no such cell or a gap. A bad page is caught as well, because its icon count is
// 0.
HomeIcon* IconPage::icon(int page, int cell) const
{
    if (cell < 0 || cell >= icon_count(page))
        return nullptr;
    return pages[static_cast<std::size_t>(page)][static_cast<std::size_t>(cell)].get();
}

int IconPage::current_page() const
{
    return clamp_page(scroll_at, page_count());
}

void IconPage::go_to_first_page(int page)
{
    wake();
    if (page >= 0 && page < page_count())
        scroll_to = 0.0;
}

// Cells run row by row. With 4 columns of 60 by 80 pixels, cell 5 is column 1 of row 1 and starts
// at (60, 80).
gui::Pair IconPage::cell_origin(int cell) const
{
    const gui::Pair cell_box = cell_size();
    return {(cell % column_count) * cell_box.x, (cell / column_count) * cell_box.y};
}

// Takes a point relative to the element and clamps it to the nearest cell. The page comes from
// scroll_to, so during a page turn the answer is already the page being turned to. The cell may
// lie past the last icon: callers check cell_exists() or clamp it.
IconPage::Place IconPage::cell_at(gui::Pair point) const
{
    if (pages.empty())
        return {};
    const gui::Pair cell_box = cell_size();
    const int column = std::clamp(point.x / cell_box.x, 0, column_count - 1);
    const int row = std::clamp(point.y / cell_box.y, 0, row_count - 1);
    return {clamp_page(std::floor(scroll_to), page_count()), row * column_count + column};
}

bool IconPage::cell_exists(Place place) const
{
    return place.cell >= 0 && place.cell < icon_count(place.page);
}

// The tracker's points are in the same coordinates as the events, so the element's position is
// taken off here.
gui::Pair IconPage::pen_point() const
{
    const gui::DragTracker::Delta last = tracker.last_point();
    return gui::Pair {last.x, last.y} - position();
}

void IconPage::show_delete_marks(bool show)
{
    wake();
    for (const Page& cells : pages)
        for (const auto& entry : cells)
            if (entry)
                entry->show_delete_mark(show);
    if (dragged_icon)
        dragged_icon->show_delete_mark(show);
}

void IconPage::compact()
{
    wake();
    for (Page& cells : pages)
        std::erase(cells, nullptr);
}

// Has to match the number of records save_records() writes, including the icon held by the pen.
int IconPage::saved_icon_count() const
{
    int count = dragged_icon ? 1 : 0;
    for (const Page& cells : pages)
        count += static_cast<int>(
            std::count_if(cells.begin(), cells.end(), [](const auto& e) { return e != nullptr; }));
    return count;
}

// The count goes first, and a failure to write it stops the save before any record.
bool IconPage::save(foundation::Writer& writer) const
{
    return foundation::write_int(writer, saved_icon_count(), 4) && save_records(writer);
}

bool IconPage::save_records(foundation::Writer& writer) const
{
    for (int k = 0; k < page_count(); ++k) {
        for (const auto& entry : pages[static_cast<std::size_t>(k)])
            if (entry && !entry->save(writer, k))
                return false;
        // An icon held by the pen is saved on the page it came from.
        if (dragged_icon && k == std::min(dragged_from.page, page_count() - 1)
            && !dragged_icon->save(writer, k))
            return false;
    }
    // Without pages the loop above never ran, so the held icon is written as belonging to page 0
    // to keep the count true.
    if (dragged_icon && pages.empty())
        return dragged_icon->save(writer, 0);
    return true;
}

[[gnu::hot]] void IconPage::life_cycle(double dt)
{
    Element::life_cycle(dt);
    tracker.add_offset(dt);
    if (scroll_at != scroll_to) {
        gui::approach(scroll_at, scroll_to, scroll_speed * dt);
        log_dirty("life_cycle 1");
        make_dirty();
    }
    if (!edit_mode && tracker.tracking() && tracker.hold_time() > edit_hold)
        start_edit_mode();
    else if (edit_mode && tracker.tracking() && tracker.hold_time() > pick_up_hold && !dragged_icon)
        pick_up();
    ++frame_counter;
    if (position() != placed_at || size() != placed_size) {
        placed_at = position();
        placed_size = size();
        wake();
    }
    // Standing icons would be placed where they are and moved nowhere, and the dots would stay.
    if (quiet_frames >= frames_to_settle)
        return;
    const bool moved = move_icons(dt);
    if (moved || edit_mode || visible_icon_dirty()) {
        log_dirty("life_cycle 4");
        make_dirty();
        wake();
    } else if (!tracker.tracking() && !dragged_icon && scroll_at == scroll_to) {
        ++quiet_frames;
    }
    update_dots();
}

// The press is cancelled first, so the release that follows is not passed to the icon. An empty
// page is added as a place to drop icons while the page limit allows it.
void IconPage::start_edit_mode()
{
    cancel_press();
    edit_mode = true;
    show_delete_marks(true);
    if (page_count() < max_pages)
        pages.emplace_back();
    log_dirty("life_cycle 2");
    make_dirty();
}

void IconPage::pick_up()
{
    const Place place = cell_at(pen_point());
    if (!cell_exists(place))
        return;
    // The cell stays, empty, until the pen moves the gap or the icon is dropped.
    dragged_icon
        = std::move(pages[static_cast<std::size_t>(place.page)][static_cast<std::size_t>(place.cell)]);
    // The cell held a gap, so there is nothing to drag.
    if (!dragged_icon)
        return;
    dragged_from = place;
    // Armed from the start, so an icon picked up near the side can turn the page at once.
    edge_armed = true;
    log_dirty("life_cycle 3");
    make_dirty();
}

bool IconPage::move_icons(double dt)
{
    const gui::Pair cell_box = cell_size();
    bool moved = false;
    for (const Page& cells : pages) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            HomeIcon* entry = cells[i].get();
            if (entry == nullptr)
                continue;
            entry->place_x(0, cell_box.x);
            entry->place_y(0, cell_box.y);
            // The |= evaluates its right side whatever moved already is, so the remaining icons go
            // on moving after the first one has. At 800 pixels per second, a frame of 0.02 seconds
            // allows 16 pixels.
            moved |= move_toward(
                entry->position_x, entry->position_y, cell_origin(static_cast<int>(i)), icon_speed * dt);
        }
    }
    if (dragged_icon) {
        // The pen holds the icon halfway across and three quarters down, leaving most of it above
        // the pen. A 60 by 80 icon has its corner placed 30 left of and 60 above the pen.
        const gui::Pair held_at {
            static_cast<int>(dragged_icon->size().x * 0.5), static_cast<int>(dragged_icon->size().y * 0.75)};
        moved |= move_toward(
            dragged_icon->position_x, dragged_icon->position_y, pen_point() - held_at, icon_speed * dt);
    }
    return moved;
}

// An icon that changed what it shows asks for a redraw; the icons are not in the element
// tree, so the grid passes the request on for the pages on the screen.
bool IconPage::visible_icon_dirty() const
{
    // At a scroll position of 1.3 pages 1 and 2 are checked; at exactly 1.0 only page 1 is.
    const int first = static_cast<int>(std::floor(scroll_at));
    const int last = static_cast<int>(std::ceil(scroll_at));
    for (int k = std::max(first, 0); k <= last && k < page_count(); ++k)
        for (const auto& entry : pages[static_cast<std::size_t>(k)])
            if (entry && entry->dirty())
                return true;
    return false;
}

void IconPage::update_dots()
{
    const int shown = current_page();
    for (int i = 0; i < dot_count; ++i) {
        gui::MultiNodeElement* dot = dots[static_cast<std::size_t>(i)];
        // The dots stay null until load() has bound them.
        if (dot == nullptr)
            continue;
        dot->set_visible(i < page_count());
        dot->set_current(i == shown ? 1 : 0, 0);
    }
}

void IconPage::paint(gui::RenderTarget& target_surface, gui::Pair offset)
{
    wake();
    Element::paint(target_surface, offset);
    const int width = size().x;
    for (int k = 0; k < page_count(); ++k) {
        const int shift = static_cast<int>((k - scroll_at) * width);
        // A page wholly off the element draws nothing; its icons' clips would all be empty.
        if (shift >= width || shift <= -width)
            continue;
        const Page& cells = pages[static_cast<std::size_t>(k)];
        for (std::size_t j = 0; j < cells.size(); ++j) {
            HomeIcon* entry = cells[j].get();
            if (entry == nullptr)
                continue;
            double x = entry->position_x;
            double y = entry->position_y;
            if (edit_mode) {
                const int phase
                    = positive_mod(static_cast<int>(frame_counter + wobble_phase_step * j), wobble_steps);
                const double angle = phase * std::numbers::pi / 4.0;
                x += wobble_radius * std::cos(angle);
                y += wobble_radius * std::sin(angle);
            }
            const gui::Pair at = offset + gui::Pair {static_cast<int>(x) + shift, static_cast<int>(y)};
            gui::ClipScope scope(target_surface, at, entry->size());
            if (has_area(target_surface))
                entry->render(target_surface, at);
        }
    }
    if (dragged_icon) {
        const gui::Pair at = offset
            + gui::Pair {
                static_cast<int>(dragged_icon->position_x), static_cast<int>(dragged_icon->position_y)};
        gui::ClipScope scope(target_surface, at, dragged_icon->size());
        if (has_area(target_surface))
            dragged_icon->render(target_surface, at);
    }
}

// Turns the event's coordinates into the icon's own by taking off the element's and the icon's
// positions. Only the copy is changed.
void IconPage::forward(HomeIcon& to, const gui::PointerEvent& event) const
{
    gui::PointerEvent moved = event;
    moved.x = static_cast<int>(event.x - position().x - to.position_x);
    moved.y = static_cast<int>(event.y - position().y - to.position_y);
    to.mouse_button(moved);
}

// Tells the icon that its press is over through an event marked as cancelled, then forgets it, so
// a second call does nothing.
void IconPage::cancel_press()
{
    if (pressed == nullptr)
        return;
    gui::PointerEvent cancel;
    cancel.cancelled = 1;
    pressed->mouse_button(cancel);
    pressed = nullptr;
}

bool IconPage::mouse_move(const gui::PointerEvent& event)
{
    wake();
    tracker.add_point(event);
    const gui::DragTracker::Delta step = tracker.last_delta();
    if (dragged_icon) {
        dragged_icon->position_x += step.x;
        dragged_icon->position_y += step.y;
        const int width = size().x;
        if (event.x > width - page_edge && edge_armed && scroll_to < page_count() - 1) {
            scroll_to += 1.0;
            edge_armed = false;
        } else if (event.x < page_edge && edge_armed && scroll_to > 0) {
            scroll_to -= 1.0;
            edge_armed = false;
        } else if (event.x >= page_edge && event.x <= width - page_edge) {
            edge_armed = true;
        }
        compact();
        const Place place = cell_at(pen_point());
        if (place.cell >= 0) {
            const int gap = std::clamp(place.cell, 0, std::min(icon_count(place.page), per_page));
            // An empty cell never comes back: insert_icon gives back only icons.
            (void)insert_icon(place.page, gap, nullptr);
        }
    } else {
        if (tracker.tracking() && size().x != 0) {
            const bool past_end = scroll_at < 0.0 || scroll_at > page_count() - 1;
            scroll_at -= static_cast<double>(step.x) / size().x * (past_end ? 0.5 : 1.0);
            scroll_to = scroll_at;
        }
        if (pressed != nullptr) {
            gui::PointerEvent moved = event;
            moved.x = static_cast<int>(event.x - position().x - pressed->position_x);
            moved.y = static_cast<int>(event.y - position().y - pressed->position_y);
            pressed->mouse_move(moved);
            if (step.x * step.x + step.y * step.y > tap_slop_squared) {
                cancel_press();
                log_dirty("mouse_move 1");
            }
        }
    }
    log_dirty("mouse_move 2");
    make_dirty();
    return true;
}

// Returns true for a tap in the corner of an occupied cell even when its icon cannot be removed,
// so the tap is used up either way. In a cell 60 pixels wide the corner spans x from 36 to 59.
bool IconPage::tap_deletes(const gui::PointerEvent& event)
{
    const Place place = cell_at(gui::Pair {event.x, event.y} - position());
    if (!cell_exists(place))
        return false;
    const gui::Pair cell_box = cell_size();
    const int lx = (event.x - position().x) % cell_box.x;
    const int ly = (event.y - position().y) % cell_box.y;
    if (lx < cell_box.x - corner_width || lx > cell_box.x - 1 || ly < corner_top || ly > corner_bottom)
        return false;
    HomeIcon* under = icon(place.page, place.cell);
    if (under != nullptr && under->removable()) {
        // The returned pointer is dropped, which destroys the icon.
        take_icon(place.page, place.cell);
        make_dirty();
    }
    return true;
}

bool IconPage::mouse_button(const gui::PointerEvent& event)
{
    wake();
    tracker.start(event);
    if (event.down && edit_mode && !tap_pending) {
        tap_pending = true;
        tap_time = event.time;
    }
    if (!event.down && edit_mode && tap_pending && !event.cancelled) {
        const std::uint32_t apart = event.time > tap_time ? event.time - tap_time : tap_time - event.time;
        if (apart < tap_ms && tap_deletes(event))
            return true;
    }
    if (event.down) {
        if (!edit_mode) {
            tap_pending = false;
            if (pressed == nullptr) {
                const Place place = cell_at(gui::Pair {event.x, event.y} - position());
                pressed = icon(place.page, place.cell);
            }
            if (pressed != nullptr)
                forward(*pressed, event);
            log_dirty("mouse_button 1");
            make_dirty();
        }
        if (!event.cancelled || edit_mode)
            return true;
    }
    tap_pending = false;
    if (pressed != nullptr) {
        HomeIcon* released = pressed;
        pressed = nullptr;
        forward(*released, event);
        log_dirty("mouse_button 2");
        make_dirty();
    }
    if (force_drop())
        return true;
    snap();
    return true;
}

// A pen moving at one page width per second or more settles on a neighbouring page boundary; a
// slower one settles on the nearest page, 1.4 going to 1 and 1.5 to 2. The clamp brings a scroll
// beyond either end back to a real page.
void IconPage::snap()
{
    const double speed = tracker.vx();
    const int width = size().x;
    if (width > 0 && std::abs(speed) / width >= 1.0)
        scroll_to = speed > 0 ? std::ceil(scroll_at) : std::floor(scroll_at);
    else
        scroll_to = std::floor(scroll_at + 0.5);
    scroll_to = page_count() > 0 ? std::clamp(scroll_to, 0.0, static_cast<double>(page_count() - 1)) : 0.0;
}

bool IconPage::force_drop()
{
    wake();
    if (!dragged_icon)
        return false;
    compact();
    if (pages.empty())
        pages.emplace_back();
    Place place = cell_at(pen_point());
    place.cell = std::clamp(place.cell, 0, std::min(icon_count(place.page), per_page));
    drop_at(place, std::move(dragged_icon));
    if (place.page == page_count() - 1)
        pages.emplace_back();
    log_dirty("force_drop");
    make_dirty();
    return true;
}

// The cell past the end of a full last allowed page holds no icon: the icon goes back to the
// cell it came from, or to the first page with room, and is never lost.
void IconPage::drop_at(Place place, std::unique_ptr<HomeIcon> icon)
{
    // A non-null result means the place was refused, and the icon is still owned here.
    icon = insert_icon(place.page, place.cell, std::move(icon));
    if (!icon)
        return;
    const int home_page = dragged_from.page;
    // The home page may have become shorter since the icon was lifted, so its old cell is limited
    // to the current end.
    if (home_page >= 0 && home_page < page_count() && icon_count(home_page) < per_page)
        icon = insert_icon(home_page, std::min(dragged_from.cell, icon_count(home_page)), std::move(icon));
    if (icon)
        append_where_room(std::move(icon));
}

// Only pages without entries go; one that still holds a gap would be kept.
void IconPage::drop_empty_pages()
{
    std::vector<Page> kept;
    for (Page& cells : pages) {
        if (!cells.empty()) {
            kept.push_back(std::move(cells));
            continue;
        }
        // kept.size() is the index this page would have had. With the view on page 2 and page 1
        // empty, 1 is less than 2, so the scroll moves back to 1, where the old page 2 now lies.
        if (static_cast<double>(kept.size()) < scroll_at) {
            scroll_at -= 1.0;
            scroll_to -= 1.0;
        }
    }
    pages = std::move(kept);
}

void IconPage::stop_drag_mode()
{
    wake();
    force_drop();
    drop_empty_pages();
    edit_mode = false;
    show_delete_marks(false);
    scroll_to = page_count() > 0
        ? std::clamp(std::floor(scroll_to), 0.0, static_cast<double>(page_count() - 1))
        : 0.0;
    log_dirty("stop_drag_mode");
    make_dirty();
    tap_pending = false;
}

std::unique_ptr<gui::Element> create_icon_page()
{
    return std::make_unique<IconPage>();
}

} // namespace home
