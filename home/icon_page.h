#pragma once

// The "icon_page" kind: the home screen's grid of home icons in pages of equal size that the
// user scrolls sideways. It owns every icon, places them in cells, moves them toward their cells,
// scrolls with a drag or a flick, and has an edit mode, entered by a long press, in which the
// icons wobble, can be dragged to another cell or page and deleted by a tap on their corner.
// The icons are not children of the element tree: the grid sizes, places and paints them.

#include "gui/elements/drag_tracker.h"
#include "gui/elements/element.h"
#include "home/icons/home_icon.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace gui {
class MultiNodeElement;
}

namespace home {

class IconPage final : public gui::Element {
public:
    // A cell of the grid; cell is -1 when there is none.
    struct Place {
        int page = 0;
        int cell = -1;
    };

    static constexpr int dot_count = 10;

    IconPage();
    ~IconPage() override;

    void load(const gui::PropertiesImpl& skin, const gui::SkinNode* node) override;
    void life_cycle(double dt) override;
    void paint(gui::RenderTarget& target, gui::Pair offset) override;
    bool mouse_move(const gui::PointerEvent& event) override;
    bool mouse_button(const gui::PointerEvent& event) override;

    // Each value is at least 1.
    void set_grid(int columns, int rows, int icons_per_page);
    // Takes the icon, or an empty cell for null. Gives the icon back when it has no cell: the
    // cell just past the end of the last allowed page.
    [[nodiscard]] std::unique_ptr<HomeIcon> insert_icon(int page, int cell, std::unique_ptr<HomeIcon> icon);
    // Removes the cell and hands its icon over, hidden; null for a cell that does not exist.
    std::unique_ptr<HomeIcon> take_icon(int page, int cell);
    // Puts the icon at the end of the first page with room, or of a new page.
    void append_where_room(std::unique_ptr<HomeIcon> icon);
    int icon_count(int page) const;
    int page_count() const { return static_cast<int>(pages.size()); }
    HomeIcon* icon(int page, int cell) const;
    int current_page() const;
    void go_to_first_page(int page);
    gui::Pair cell_origin(int cell) const;
    // The page under the scroll target and the cell under a point relative to the element; the
    // cell may lie past the page's last one.
    Place cell_at(gui::Pair point) const;
    bool is_edit_mode() const { return edit_mode; }
    void stop_drag_mode();
    bool force_drop();
    void show_delete_marks(bool show);
    void compact();
    // Writes the records of the pages file: their count, then page by page every icon's own.
    bool save(foundation::Writer& writer) const;
    // The records alone, and how many there are.
    bool save_records(foundation::Writer& writer) const;
    int saved_icon_count() const;

    int columns() const { return column_count; }
    int rows() const { return row_count; }
    int icons_per_page() const { return per_page; }
    gui::Pair cell_size() const;
    double scroll_position() const { return scroll_at; }
    double scroll_target() const { return scroll_to; }
    const HomeIcon* dragged() const { return dragged_icon.get(); }
    // Something the grid does not see may have changed an icon (a notification the icons
    // answered): the next frames place and move the icons again.
    void wake() { quiet_frames = 0; }

    static constexpr int max_pages = 10;

private:
    using Page = std::vector<std::unique_ptr<HomeIcon>>;

    bool cell_exists(Place place) const;
    gui::Pair pen_point() const;
    void start_edit_mode();
    void pick_up();
    bool move_icons(double dt);
    bool visible_icon_dirty() const;
    void update_dots();
    void drop_at(Place place, std::unique_ptr<HomeIcon> icon);
    bool tap_deletes(const gui::PointerEvent& event);
    void snap();
    void forward(HomeIcon& to, const gui::PointerEvent& event) const;
    void cancel_press();
    void drop_empty_pages();

    std::vector<Page> pages;
    HomeIcon* pressed = nullptr;
    std::unique_ptr<HomeIcon> dragged_icon;
    // Where the dragged icon came from, so that a drop with no cell puts it back.
    Place dragged_from;
    std::array<gui::MultiNodeElement*, dot_count> dots {};
    bool edit_mode = false;
    bool edge_armed = true;
    std::uint32_t frame_counter = 0;
    int column_count = 4;
    int row_count = 4;
    int per_page = 15;
    double scroll_at = 0.0;
    double scroll_to = 0.0;
    gui::DragTracker tracker;
    bool tap_pending = false;
    std::uint32_t tap_time = 0;
    // Frames in a row in which no icon moved or asked to be drawn, with the pen up. Once the
    // grid has settled, a frame passes the icons by until something reaches the grid again:
    // an event, a change of its pages or of its own place, a paint, or a wake.
    int quiet_frames = 0;
    static constexpr int frames_to_settle = 2;
    gui::Pair placed_at;
    gui::Pair placed_size;
};

std::unique_ptr<gui::Element> create_icon_page();

// Moves (x, y) toward the target point by step along the straight line; false when it is there.
bool move_toward(double& x, double& y, gui::Pair goal, double step);
// a mod b in 0 .. b - 1, also for negative a.
int positive_mod(int a, int b);

} // namespace home
