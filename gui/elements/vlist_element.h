#pragma once

#include "gui/elements/drag_tracker.h"
#include "gui/elements/element.h"
#include "gui/elements/listeners.h"
#include "gui/elements/skin_element.h"
#include "gui/graphics/picture.h"
#include "gui/graphics/pixel_ops.h"

#include <memory>
#include <optional>
#include <vector>

namespace gui {

// The "vlist" kind: a virtual list that holds only the rows near its visible area, has its
// adapter make each row as it scrolls into view, deletes rows that scroll out, scrolls
// kinetically under the pen, settles against its borders and moves a keyboard highlight.
//
// Rows belong to the list alone: they are not children of the element tree, so the list places,
// steps and draws them itself, and watches them for changes once per frame.
class VListElement : public Element {
public:
    VListElement();
    ~VListElement() override;

    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void on_visibility_changed(bool shown) override;
    void life_cycle(double dt) override;
    void paint(RenderTarget& target, Pair offset) override;
    void layout_x() override;
    void layout_y() override;
    void measure_y(SizeRange& range) override;
    bool mouse_move(const PointerEvent& event) override;
    bool mouse_button(const PointerEvent& event) override;
    bool on_key(const KeyEvent& event) override;

    void set_adapter(VListAdapter* adapter);
    void reset(int count);
    void scroll_to(int index);
    void refresh_item(int index);
    void refresh_all();
    // The adapter no longer has a row for this index: later rows move up by one.
    void remove_index(int index);
    void fill_viewport();
    void clamp_grow();

    struct Band {
        double y = 0.0;
        double height = 0.0;
        bool found = false;
    };
    // The pixels of a fractional row index, and back; rows that cannot be selected are skipped.
    Band position_of(double index) const;
    double index_at(double y) const;
    int next_index(double index, bool forward) const;

    struct Extent {
        int first_index = -1;
        int top = 0;
        int last_index = -1;
        int bottom = 0;
        bool found = false;
    };
    // The selectable rows that show at least one pixel between the scroll borders.
    Extent visible_extent() const;

    void set_scroll_borders(int top, int bottom);
    void set_grow(bool grow) { grows = grow; }
    void set_selected(int index);
    void set_highlight(const Picture& picture, std::unique_ptr<PixelOp> op);

    VListAdapter* adapter() const { return source; }
    int count() const { return item_count; }
    int above() const { return index_above; }
    int below() const { return index_below; }
    int selected() const { return selected_index; }
    double offset() const { return scroll_offset; }
    double velocity() const { return scroll_velocity; }
    double key_target() const { return key_index; }
    double key_velocity() const { return key_speed; }
    int loaded_height() const { return loaded_total; }
    int content_height() const { return content_total; }
    int animating() const { return animating_rows; }
    int scroll_border_min() const { return min_scroll_border; }
    int scroll_border_max() const { return max_scroll_border; }
    bool locked() const { return scroll_locked; }
    bool grow() const { return grows; }
    ItemElement* pressed() const { return pressed_row; }
    const DragTracker& tracker() const { return drag; }
    const std::vector<std::unique_ptr<ItemElement>>& items() const { return rows; }
    // The loaded row of an index, or none.
    ItemElement* item(int index) const;

private:
    struct Hit {
        ItemElement* row = nullptr;
        Pair point;
    };
    using Rows = std::vector<std::unique_ptr<ItemElement>>;

    std::unique_ptr<ItemElement> create_row(int index);
    void place_item(ItemElement& row, int index, RowPlacement flag);
    void fit_item(ItemElement& row);
    void update_item_state(ItemElement& row);
    void release_pressed();
    Hit item_at(const PointerEvent& event) const;
    int viewport_height() const;
    int laid_out_height(const ItemElement& row) const;
    void drop_row(Rows::iterator row);
    void clear_animating(ItemElement& row);

    enum class Edge { top, bottom };
    // Loads the next row at an edge; its height, or none when the adapter refused it.
    std::optional<int> load_edge_row(Edge edge);
    void load_above();
    void unload_above();
    void load_below(int viewport);
    void unload_below(int viewport);
    void refit(int viewport);
    void press(const PointerEvent& event);
    void release(const PointerEvent& event);
    void activate(int index);
    bool move_highlight(const KeyEvent& event);

    // Frame steps.
    int anchor_index() const;
    bool step_rows(double dt, int anchor);
    void fill_missing(int anchor);
    void fill_gap(int start, int end, int anchor);
    void brake_and_settle(double dt);
    void step_highlight(double dt);
    void follow_highlight(double& y, double height);

    int min_scroll_border = 0;
    int max_scroll_border = 0;
    bool scroll_locked = false;
    bool grows = false;
    VListAdapter* source = nullptr;
    Rows rows;
    int index_above = -1;
    int index_below = 0;
    bool relayout = true;
    ItemElement* pressed_row = nullptr;
    Picture highlight;
    std::unique_ptr<PixelOp> highlight_op;
    double key_index = -1.0;
    double key_speed = 0.0;
    int selected_index = -1;
    int loaded_total = 0;
    int content_total = 0;
    int item_count = 0;
    int animating_rows = 0;
    int last_height = 0;
    double scroll_offset = 0.0;
    double scroll_velocity = 0.0;
    DragTracker drag;
    PointerEvent forwarded;
    // Cleared when the list is deleted, so that a callback that closes the list's form is noticed.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

std::unique_ptr<Element> create_vlist_element();

} // namespace gui
