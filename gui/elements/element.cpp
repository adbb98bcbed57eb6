#include "gui/elements/element.h"

#include "foundation/log.h"
#include "gui/elements/color_element.h"
#include "gui/elements/listeners.h"
#include "gui/elements/node_registry.h"
#include "gui/skin/properties.h"

#include <algorithm>
#include <typeinfo>

namespace gui {

using Table = skin_format::Table;

Element::Element() = default;

// delete_children clears owner before freeing a child, so the detaching branch serves elements
// that are deleted directly.
Element::~Element()
{
    // Deleted while its parent still holds it: the parent lets go, and the pointer it hands
    // back must not delete this element a second time.
    if (owner != nullptr)
        static_cast<void>(owner->take_child(this).release());
    delete_children();
}

std::unique_ptr<Element> create_node_element()
{
    return std::make_unique<Element>();
}

std::unique_ptr<Element> Element::remove_child(Element* child, std::size_t index)
{
    if (capture_holder == child)
        capture_holder = nullptr;
    mark_layout_up();
    if (index >= child_list.size() || child_list[index].get() != child)
        return nullptr;
    std::unique_ptr<Element> detached = std::move(child_list[index]);
    child_list.erase(child_list.begin() + static_cast<std::ptrdiff_t>(index));
    child_steps.erase(child_steps.begin() + static_cast<std::ptrdiff_t>(index));
    return detached;
}

void Element::add_child(std::unique_ptr<Element> child, std::size_t index, const PropertiesImpl&,
    const SkinNode*, const std::u16string&)
{
    insert_child(std::move(child), index);
}

void Element::on_child_visibility_changed()
{
}

void Element::dump(int indent) const
{
    foundation::LogStream& log = foundation::get_log();
    for (int i = 0; i < indent; ++i)
        log << "\t";
    auto pair = [&log](Pair p) { log << p.x << " " << p.y; };
    log << "{" << identifier << "} position=";
    pair(top_left);
    log << " size=";
    pair(dimensions);
    log << " design_size=";
    pair(nominal_size);
    log << " rs.size=";
    pair(cache_pixels.size());
    log << "\n";
    for (const auto& child : child_list)
        child->dump(indent + 1);
}

void Element::set_attribute(const std::u16string& name, const std::u16string& value)
{
    for (const auto& child : child_list)
        child->set_attribute(name, value);
}

void Element::load(const PropertiesImpl& skin, const SkinNode* node)
{
    identifier = skin.get_string(node, u"id", {});
    x_anchor = Anchor::both_side;
    parse_anchor(x_anchor, skin.get_string(node, u"anchor_x", {}));
    y_anchor = Anchor::both_side;
    parse_anchor(y_anchor, skin.get_string(node, u"anchor_y", {}));
    load_geometry(skin, node);
    load_cache(skin, node);
    load_children(skin, node);
    std::u16string animation = skin.get_string(node, u"visibility_animation", {});
    if (!animation.empty()) {
        const bool before = steps();
        show_transition = create_transition(animation);
        stepping_changed(before);
    }
}

void Element::load_geometry(const PropertiesImpl& skin, const SkinNode* node)
{
    // A node without points keeps the present geometry; with at least one, all three are read and
    // the missing ones reset.
    if (skin.skin().record_count(node, Table::point) == 0)
        return;
    min_border = skin.get_point(node, u"border_min", {});
    nominal_size = skin.get_point(node, u"design_size", {});
    max_border = skin.get_point(node, u"border_max", {});
}

void Element::load_cache(const PropertiesImpl& skin, const SkinNode* node)
{
    const SkinImage& image = skin.skin();
    if (image.record_count(node, Table::integer) == 0 && image.record_count(node, Table::font) == 0)
        return;
    caching = skin.get_int(node, u"cache", 0) != 0;
    if (!caching)
        return;
    // -1 stands for no alpha and copies plainly; 128 makes an AlphaOp of 128.
    int alpha = skin.get_int(node, u"cache_alpha", -1);
    if (alpha == -1)
        cache_draw_op = std::make_unique<CopyOp>();
    else
        cache_draw_op = std::make_unique<AlphaOp>(alpha);
}

void Element::load_children(const PropertiesImpl& skin, const SkinNode* node)
{
    const SkinImage& image = skin.skin();
    int count = image.child_count(node);
    child_list.reserve(child_list.size() + static_cast<std::size_t>(count));
    child_steps.reserve(child_list.capacity());
    for (int i = 0; i < count; ++i) {
        const SkinNode* child_node = image.child(node, i);
        std::u16string type = skin.get_string(child_node, u"type", {});
        std::unique_ptr<Element> child = create_element_by_type(type);
        child->load(skin, child_node);
        add_child(std::move(child), child_list.size(), skin, child_node, type);
    }
}

// Runs when the effective state changes. Descendants learn of the change through this loop, so an
// override has to call it.
void Element::on_enabled_changed(bool)
{
    for (const auto& child : child_list)
        child->update_inherited_enabled();
    make_dirty();
}

void Element::on_visibility_changed(bool shown)
{
    for (const auto& child : child_list)
        child->update_inherited_visible();
    make_dirty();
    if (shown)
        return;
    // The pixels are given up while hidden; make_dirty has already ensured that the next render
    // paints them again.
    cache_pixels.recreate({0, 0});
    if (Element* holder = capture_holder) {
        // Cleared first, so the holder's handler runs with no capture left here. The children have
        // by now cancelled their own captures, so the deepest holder is told first.
        capture_holder = nullptr;
        PointerEvent cancel;
        cancel.cancelled = 1;
        holder->mouse_button(cancel);
    }
}

[[gnu::hot]] void Element::life_cycle(double dt)
{
    if (animation_running()) {
        show_transition->advance(dt);
        make_dirty();
        return;
    }
    // A child whose subtree does not step would do nothing; with none stepping, the children
    // are not even looked at, which keeps an idle frame off their memory.
    if (stepping_children == 0)
        return;
    for (std::size_t i = 0; i < child_list.size(); ++i)
        if (child_steps[i] != 0)
            child_list[i]->life_cycle(dt);
}

void Element::set_visibility_animation(std::unique_ptr<Transition> animation)
{
    const bool before = steps();
    show_transition = std::move(animation);
    stepping_changed(before);
}

void Element::set_steps_every_frame(bool steps_on)
{
    const bool before = steps();
    steps_itself = steps_on;
    stepping_changed(before);
}

// Tells the parents when this subtree starts or stops stepping.
void Element::stepping_changed(bool stepped_before)
{
    const bool now = steps();
    if (now == stepped_before || owner == nullptr)
        return;
    const auto& siblings = owner->child_list;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            owner->child_steps[i] = now ? 1 : 0;
    const bool parent_before = owner->steps();
    owner->stepping_children += now ? 1 : -1;
    owner->stepping_changed(parent_before);
}

void Element::paint(RenderTarget& target, Pair offset)
{
    // A frame's children lie far apart in memory and the pixels drawn between them push them
    // out of the nearest cache: the next child is fetched while this one paints.
    const std::size_t count = child_list.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 1 < count)
            child_list[i + 1]->prefetch_render();
        Element& child = *child_list[i];
        child.render(target, offset + child.top_left - top_left);
    }
}

void Element::prefetch_render() const
{
    // Render reads the first fields and the cache flag, which lies with the fields of the kind.
    __builtin_prefetch(this);
    __builtin_prefetch(&caching);
}

bool Element::hit_test(Pair point)
{
    // The right and bottom edges are outside: left 10 and width 5 take 10 to 14, so touching
    // neighbours share no pixel.
    return top_left.x <= point.x && point.x < top_left.x + dimensions.x && top_left.y <= point.y
        && point.y < top_left.y + dimensions.y;
}

bool Element::mouse_move(const PointerEvent& event)
{
    return capture_holder != nullptr && capture_holder->mouse_move(event);
}

bool Element::mouse_button(const PointerEvent& event)
{
    if (Element* holder = capture_holder) {
        // The capture ends before the holder hears of the release, and the event counts as handled
        // whatever the holder returns.
        if (event.down == 0 || event.cancelled != 0)
            capture_holder = nullptr;
        holder->mouse_button(event);
        return true;
    }
    // Last child first, since it is painted on top.
    for (std::size_t i = child_list.size(); i-- > 0;) {
        Element* child = child_list[i].get();
        if (!child->hit_test(event.position()) || !child->is_visible() || !child->is_enabled())
            continue;
        if (child->mouse_button(event)) {
            // Only a press captures, which sends the following moves and the release to this child
            // even outside its rectangle.
            if (event.down != 0)
                capture_holder = child;
            return true;
        }
    }
    return false;
}

bool Element::on_key(const KeyEvent& event)
{
    for (std::size_t i = 0; i < child_list.size(); ++i) {
        Element* child = child_list[i].get();
        // Asked in list order until one takes the key. Disabled children are asked too, so a kind
        // that minds must check for itself.
        if (child->own_visible && child->on_key(event))
            return true;
    }
    return false;
}

bool Element::on_char(const std::u16string&)
{
    return false;
}

void Element::delete_children()
{
    for (auto& child : child_list) {
        child->owner = nullptr;
        child.reset();
    }
    child_list.clear();
    child_steps.clear();
    capture_holder = nullptr;
    const bool before = steps();
    stepping_children = 0;
    stepping_changed(before);
}

void Element::insert_child(std::unique_ptr<Element> child, std::size_t index)
{
    child->owner = this;
    child->ancestors_enabled = is_enabled();
    child->ancestors_visible = is_visible();
    index = std::min(index, child_list.size());
    const bool child_steps_now = child->steps();
    child_list.insert(child_list.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    child_steps.insert(child_steps.begin() + static_cast<std::ptrdiff_t>(index), child_steps_now ? 1 : 0);
    if (child_steps_now) {
        const bool before = steps();
        ++stepping_children;
        stepping_changed(before);
    }
    if (!needs_layout)
        request_layout();
}

std::unique_ptr<Element> Element::take_child(Element* child)
{
    for (std::size_t i = 0; i < child_list.size(); ++i)
        if (child_list[i].get() == child) {
            std::unique_ptr<Element> taken = remove_child(child, i);
            if (taken == nullptr)
                return nullptr;
            if (taken->steps()) {
                const bool before = steps();
                --stepping_children;
                stepping_changed(before);
            }
            taken->owner = nullptr;
            return taken;
        }
    return nullptr;
}

void Element::make_dirty()
{
    // The walk cannot stop at a flagged element: a hidden child stays dirty after its parent has
    // been drawn and become clean.
    for (Element* e = this; e != nullptr; e = e->owner)
        e->needs_paint = true;
}

void Element::mark_layout_up()
{
    // -1 discards the preferred sizes up to the root, since a parent's size can depend on its
    // children.
    for (Element* e = this; e != nullptr; e = e->owner) {
        e->width_range.preferred = -1;
        e->height_range.preferred = -1;
        e->needs_layout = true;
    }
}

void Element::request_layout()
{
    mark_layout_up();
}

void Element::set_visible(bool visible)
{
    if (visible == own_visible)
        return;
    bool before = is_visible();
    own_visible = visible;
    // Under a hidden ancestor only the own flag changes; the callback comes later through
    // update_inherited_visible.
    if (before != is_visible())
        on_visibility_changed(is_visible());
    make_dirty();
    if (owner != nullptr)
        owner->on_child_visibility_changed();
}

void Element::set_enabled(bool enabled)
{
    if (enabled == own_enabled)
        return;
    bool before = is_enabled();
    own_enabled = enabled;
    if (before != is_enabled())
        on_enabled_changed(is_enabled());
    make_dirty();
}

void Element::update_inherited_visible()
{
    bool before = is_visible();
    ancestors_visible = owner == nullptr || owner->is_visible();
    // The recursion goes on through on_visibility_changed and stops at a child hidden by its own
    // flag, since its effective state is unchanged.
    if (before != is_visible())
        on_visibility_changed(is_visible());
}

void Element::update_inherited_enabled()
{
    bool before = is_enabled();
    ancestors_enabled = owner == nullptr || owner->is_enabled();
    if (before != is_enabled())
        on_enabled_changed(is_enabled());
}

Element* Element::find(std::u16string_view id) const
{
    for (const auto& child : child_list)
        if (child->identifier == id)
            return child.get();
    for (const auto& child : child_list)
        if (Element* found = child->find(id))
            return found;
    return nullptr;
}

bool Element::load_from_skin(const PropertiesImpl& skin, std::u16string_view node_name)
{
    const SkinNode* node = skin.find_node(node_name);
    if (node == nullptr)
        return false;
    // Comes after the lookup, so an unknown name leaves the present tree alone. load appends, so
    // the old children must go first.
    delete_children();
    load(skin, node);
    request_layout();
    return true;
}

std::unique_ptr<Element> Element::copy_loaded() const
{
    // A kind of its own may keep loaded state that this base does not know of.
    if (typeid(*this) != typeid(Element))
        return nullptr;
    auto copy = std::make_unique<Element>();
    if (!copy->take_loaded(*this))
        return nullptr;
    return copy;
}

bool Element::take_loaded(const Element& loaded)
{
    if (loaded.show_transition != nullptr)
        return false;
    std::vector<std::unique_ptr<Element>> copies;
    copies.reserve(loaded.child_list.size());
    for (const auto& child : loaded.child_list) {
        copies.push_back(child->copy_loaded());
        if (copies.back() == nullptr)
            return false;
    }
    delete_children();
    identifier = loaded.identifier;
    x_anchor = loaded.x_anchor;
    y_anchor = loaded.y_anchor;
    min_border = loaded.min_border;
    nominal_size = loaded.nominal_size;
    max_border = loaded.max_border;
    caching = loaded.caching;
    cache_draw_op = loaded.cache_draw_op != nullptr ? loaded.cache_draw_op->clone() : nullptr;
    child_list.reserve(copies.size());
    for (auto& copy : copies)
        insert_child(std::move(copy), child_list.size());
    request_layout();
    return true;
}

void Element::set_border_min(Pair border)
{
    set_pair(min_border, border);
}

void Element::set_border_max(Pair border)
{
    set_pair(max_border, border);
}

void Element::set_design_size(Pair size)
{
    set_pair(nominal_size, size);
}

void Element::set_pair(Pair& field, Pair value)
{
    if (value == field)
        return;
    field = value;
    request_layout();
}

Element* Element::root()
{
    Element* e = this;
    while (e->owner != nullptr)
        e = e->owner;
    return e;
}

void Element::render(RenderTarget& target, Pair offset)
{
    // Tested before own_visible, so an element being hidden is still drawn until its transition
    // ends.
    if (animation_running()) {
        show_transition->apply(target, offset);
        return;
    }
    if (!own_visible)
        return;
    if (caching) {
        RenderSurface& surface = render_cache();
        if (cache_draw_op != nullptr)
            surface.draw(target, offset, *cache_draw_op);
        else
            surface.draw(target, offset, CopyOp());
    } else {
        paint(target, offset);
    }
    needs_paint = false;
}

RenderSurface& Element::render_cache()
{
    // Without caching the picture is painted anew at each call, even when nothing is dirty.
    if (caching && !needs_paint)
        return cache_pixels;
    cache_pixels.recreate(dimensions);
    fill_rect_565(cache_pixels, {0, 0}, dimensions, Colour {255, 0, 255, 255});
    paint(cache_pixels, {0, 0});
    return cache_pixels;
}

void Element::show_animated(bool show)
{
    if (show == own_visible)
        return;
    if (show)
        set_visible(true);
    if (show_transition != nullptr) {
        if (animation_running()) {
            show_transition->reverse();
        } else {
            // Placing the root again at its present rectangle, x before y, brings the layout up to
            // date before the picture is taken.
            Element* top = root();
            top->place_x(top->top_left.x, top->dimensions.x);
            top->place_y(top->top_left.y, top->dimensions.y);
            if (cache_draw_op != nullptr)
                show_transition->set_op(cache_draw_op->clone());
            render_cache();
            // 1 shows and -1 hides; a direction other than 0 is what animation_running tests.
            show_transition->start(nullptr, show ? 1 : -1, &cache_pixels);
        }
    }
    if (!show)
        set_visible(false);
}

} // namespace gui
