#pragma once

// The node of the user-interface tree: owns its children, loads itself from a skin node,
// measures and places its children by anchors, paints (optionally through a render cache),
// shows and hides through a transition, and passes pointer and key events down the tree.
// Positions are absolute: every element's position is in the coordinates of the form.

#include "gui/elements/events.h"
#include "gui/elements/layout.h"
#include "gui/graphics/pair.h"
#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_surface.h"
#include "gui/graphics/transition.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

class ListenerBase;
class PropertiesImpl;
struct SkinNode;

class Element {
public:
    Element();
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Adopts a child made while loading a skin node.
    virtual void add_child(std::unique_ptr<Element> child, std::size_t index, const PropertiesImpl& skin,
        const SkinNode* node, const std::u16string& type);
    virtual void on_child_visibility_changed();
    virtual void dump(int indent) const;
    // A named value pushed down the tree.
    virtual void set_attribute(const std::u16string& name, const std::u16string& value);
    virtual void load(const PropertiesImpl& skin, const SkinNode* node);
    virtual void on_enabled_changed(bool enabled);
    virtual void on_visibility_changed(bool shown);
    virtual void life_cycle(double dt);
    // Draws the content with the element's top-left corner at the offset.
    virtual void paint(RenderTarget& target, Pair offset);
    virtual void layout_x();
    virtual void layout_y();
    virtual void measure_x(SizeRange& range);
    virtual void measure_y(SizeRange& range);
    virtual bool hit_test(Pair point);
    virtual bool mouse_move(const PointerEvent& event);
    virtual bool mouse_button(const PointerEvent& event);
    virtual bool on_key(const KeyEvent& event);
    // Only the top form is handed characters.
    virtual bool on_char(const std::u16string& character);

    // Ownership.
    void delete_children();
    void insert_child(std::unique_ptr<Element> child, std::size_t index);
    // Detaches a direct child and hands it over; null when it is not one.
    std::unique_ptr<Element> take_child(Element* child);
    const std::vector<std::unique_ptr<Element>>& children() const { return child_list; }
    std::size_t child_count() const { return child_list.size(); }
    Element* child(std::size_t index) const { return child_list.at(index).get(); }
    Element* parent() const { return owner; }

    // Flags and invalidation.
    void make_dirty();
    void request_layout();
    void set_visible(bool visible);
    void set_enabled(bool enabled);
    void update_inherited_visible();
    void update_inherited_enabled();
    bool visible() const { return own_visible; }
    bool enabled() const { return own_enabled; }
    bool is_visible() const { return own_visible && ancestors_visible; }
    bool is_enabled() const { return own_enabled && ancestors_enabled; }
    bool inherited_visible() const { return ancestors_visible; }
    bool inherited_enabled() const { return ancestors_enabled; }
    bool dirty() const { return needs_paint; }
    bool layout_pending() const { return needs_layout; }
    Element* captured() const { return capture_holder; }

    // Lookup and loading.
    // A descendant by id: the direct children first, then depth first. Never this element.
    Element* find(std::u16string_view id) const;
    // False when the skin has no top-level node of that name.
    bool load_from_skin(const PropertiesImpl& skin, std::u16string_view node_name);
    // A copy of the element as its load left it, with copies of its children, for the many rows
    // made from one loaded template; null when it or a descendant is of a kind that is not
    // copied (that one is loaded from its node instead) or runs a visibility animation.
    virtual std::unique_ptr<Element> copy_loaded() const;
    // Takes what the other element's load set on this base, and copies of its children, in place
    // of this element's; false, with nothing changed, when one of them cannot be copied.
    bool take_loaded(const Element& loaded);
    const std::u16string& id() const { return identifier; }
    void set_id(std::u16string id) { identifier = std::move(id); }
    ListenerBase* listener() const { return observer; }
    void set_listener(ListenerBase* listener) { observer = listener; }

    // Geometry and layout.
    Anchor anchor_x() const { return x_anchor; }
    Anchor anchor_y() const { return y_anchor; }
    Anchor anchor(int Pair::*axis) const { return axis == &Pair::x ? x_anchor : y_anchor; }
    void set_anchor_x(Anchor anchor) { x_anchor = anchor; }
    void set_anchor_y(Anchor anchor) { y_anchor = anchor; }
    Pair border_min() const { return min_border; }
    Pair border_max() const { return max_border; }
    Pair design_size() const { return nominal_size; }
    void set_border_min(Pair border);
    void set_border_max(Pair border);
    void set_design_size(Pair size);
    Pair position() const { return top_left; }
    Pair size() const { return dimensions; }
    SizeRange get_width_range();
    SizeRange get_height_range();
    void place_x(int x, int width);
    void place_y(int y, int height);
    void layout_child_x(Element& child);
    void layout_child_y(Element& child);

    // Drawing.
    void render(RenderTarget& target, Pair offset);
    RenderSurface& render_cache();
    // Gives the render cache the memory a spare surface kept when the cache has none, so that
    // the next render_cache at that size allocates nothing.
    void offer_cache_memory(RenderSurface& spare) { cache_pixels.take_memory(spare); }
    bool cache() const { return caching; }
    void set_cache(bool cache) { caching = cache; }
    const PixelOp* cache_op() const { return cache_draw_op.get(); }
    void set_cache_op(std::unique_ptr<PixelOp> op) { cache_draw_op = std::move(op); }
    const RenderSurface& cache_surface() const { return cache_pixels; }

    // Showing and hiding through the visibility animation, when there is one.
    void show_animated(bool show);
    Transition* visibility_animation() const { return show_transition.get(); }
    void set_visibility_animation(std::unique_ptr<Transition> animation);

protected:
    // Detaches the child at the index and hands it over, still pointing at this element as its
    // parent; kinds that keep data per child drop it here. Null when the index does not hold
    // that child. Reached through take_child only.
    virtual std::unique_ptr<Element> remove_child(Element* child, std::size_t index);

    bool animation_running() const { return show_transition != nullptr && show_transition->direction() != 0; }
    Element* root();
    // Kinds whose own life_cycle does work every frame say so; a subtree holding none of them
    // and no visibility animation has nothing to do in a frame step, and is not walked.
    void set_steps_every_frame(bool steps);

private:
    void load_geometry(const PropertiesImpl& skin, const SkinNode* node);
    void load_cache(const PropertiesImpl& skin, const SkinNode* node);
    void load_children(const PropertiesImpl& skin, const SkinNode* node);
    void mark_layout_up();
    void measure_axis(SizeRange& range, int Pair::*axis);
    void layout_child_axis(Element& child, int Pair::*axis);
    void set_pair(Pair& field, Pair value);
    bool steps() const { return steps_itself || show_transition != nullptr || stepping_children != 0; }
    void prefetch_render() const;
    void stepping_changed(bool stepped_before);

    // What every frame reads of an element (its step, its place, its flags) comes first, so
    // that a frame touches the first lines of an element only.
    std::unique_ptr<Transition> show_transition;
    bool steps_itself = false;
    bool own_visible = true;
    bool ancestors_visible = true;
    bool needs_paint = true;
    bool needs_layout = true;
    bool own_enabled = true;
    bool ancestors_enabled = true;
    std::uint32_t stepping_children = 0;
    Pair top_left;
    Pair dimensions;
    std::vector<std::unique_ptr<Element>> child_list;
    // Whether each child's subtree steps, in the order of the children: a frame step reads
    // these instead of a line of every child.
    std::vector<std::uint8_t> child_steps;
    std::u16string identifier;
    Element* owner = nullptr;
    ListenerBase* observer = nullptr;
    Anchor x_anchor = Anchor::both_side;
    Anchor y_anchor = Anchor::both_side;
    Pair min_border;
    Pair nominal_size;
    SizeRange width_range;
    SizeRange height_range;
    Pair max_border;
    Element* capture_holder = nullptr;
    RenderSurface cache_pixels;
    bool caching = false;
    std::unique_ptr<PixelOp> cache_draw_op;
};

std::unique_ptr<Element> create_node_element();

} // namespace gui
