#include "gui/elements/element.h"

#include "foundation/log.h"
#include "gui/elements/color_element.h"
#include "gui/elements/listeners.h"
#include "gui/elements/node_registry.h"
#include "gui/skin/properties.h"

#include <algorithm>

namespace gui {

using Table = skin_format::Table;

namespace {

// Transition has no public way to turn a running play around; its direction is protected, and
// a member pointer taken through a derived class reaches it without touching its header.
struct DirectionAccess : Transition {
    static void reverse(Transition& transition)
    {
        int Transition::*direction = &DirectionAccess::m_direction;
        transition.*direction = -(transition.*direction);
    }
};

} // namespace

Element::Element() = default;

Element::~Element()
{
    if (m_parent != nullptr) {
        const auto& siblings = m_parent->m_children;
        for (std::size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i].get() == this) {
                m_parent->remove_child(this, i);
                break;
            }
    }
    delete_children();
}

std::unique_ptr<Element> create_node_element()
{
    return std::make_unique<Element>();
}

void Element::remove_child(Element* child, std::size_t index)
{
    if (m_captured == child)
        m_captured = nullptr;
    mark_layout_up();
    if (index < m_children.size() && m_children[index].get() == child) {
        [[maybe_unused]] Element* detached = m_children[index].release();
        m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    }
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
    log << "{" << m_id << "} position=";
    pair(m_position);
    log << " size=";
    pair(m_size);
    log << " design_size=";
    pair(m_design_size);
    log << " rs.size=";
    pair(m_cache_surface.size());
    log << "\n";
    for (const auto& child : m_children)
        child->dump(indent + 1);
}

void Element::set_attribute(const std::u16string& name, const std::u16string& value)
{
    for (const auto& child : m_children)
        child->set_attribute(name, value);
}

void Element::load(const PropertiesImpl& skin, const SkinNode* node)
{
    m_id = skin.get_string(node, u"id", {});
    m_anchor_x = Anchor::both_side;
    parse_anchor(m_anchor_x, skin.get_string(node, u"anchor_x", {}));
    m_anchor_y = Anchor::both_side;
    parse_anchor(m_anchor_y, skin.get_string(node, u"anchor_y", {}));
    load_geometry(skin, node);
    load_cache(skin, node);
    load_children(skin, node);
    std::u16string animation = skin.get_string(node, u"visibility_animation", {});
    if (!animation.empty())
        m_visibility_animation = create_transition(animation);
}

void Element::load_geometry(const PropertiesImpl& skin, const SkinNode* node)
{
    if (skin.skin().record_count(node, Table::point) == 0)
        return;
    m_border_min = skin.get_point(node, u"border_min", {});
    m_design_size = skin.get_point(node, u"design_size", {});
    m_border_max = skin.get_point(node, u"border_max", {});
}

void Element::load_cache(const PropertiesImpl& skin, const SkinNode* node)
{
    const SkinImage& image = skin.skin();
    if (image.record_count(node, Table::integer) == 0 && image.record_count(node, Table::font) == 0)
        return;
    m_cache = skin.get_int(node, u"cache", 0) != 0;
    if (!m_cache)
        return;
    int alpha = skin.get_int(node, u"cache_alpha", -1);
    if (alpha == -1)
        m_cache_op = std::make_unique<CopyOp>();
    else
        m_cache_op = std::make_unique<AlphaOp>(alpha);
}

void Element::load_children(const PropertiesImpl& skin, const SkinNode* node)
{
    const SkinImage& image = skin.skin();
    int count = image.child_count(node);
    m_children.reserve(m_children.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const SkinNode* child_node = image.child(node, i);
        std::u16string type = skin.get_string(child_node, u"type", {});
        std::unique_ptr<Element> child = create_element_by_type(type);
        child->load(skin, child_node);
        add_child(std::move(child), m_children.size(), skin, child_node, type);
    }
}

void Element::on_enabled_changed(bool)
{
    for (const auto& child : m_children)
        child->update_inherited_enabled();
    make_dirty();
}

void Element::on_visibility_changed(bool shown)
{
    for (const auto& child : m_children)
        child->update_inherited_visible();
    make_dirty();
    if (shown)
        return;
    m_cache_surface.recreate({0, 0});
    if (Element* holder = m_captured) {
        m_captured = nullptr;
        PointerEvent cancel;
        cancel.cancelled = 1;
        holder->mouse_button(cancel);
    }
}

void Element::life_cycle(double dt)
{
    if (animation_running()) {
        m_visibility_animation->advance(dt);
        make_dirty();
        return;
    }
    for (std::size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->life_cycle(dt);
}

void Element::paint(RenderTarget& target, Pair offset)
{
    for (const auto& child : m_children)
        child->render(target, offset + child->m_position - m_position);
}

bool Element::hit_test(Pair point)
{
    return m_position.x <= point.x && point.x < m_position.x + m_size.x && m_position.y <= point.y
        && point.y < m_position.y + m_size.y;
}

bool Element::mouse_move(const PointerEvent& event)
{
    return m_captured != nullptr && m_captured->mouse_move(event);
}

bool Element::mouse_button(const PointerEvent& event)
{
    if (Element* holder = m_captured) {
        if (event.down == 0 || event.cancelled != 0)
            m_captured = nullptr;
        holder->mouse_button(event);
        return true;
    }
    for (std::size_t i = m_children.size(); i-- > 0;) {
        Element* child = m_children[i].get();
        if (!child->hit_test(event.position()) || !child->is_visible() || !child->is_enabled())
            continue;
        if (child->mouse_button(event)) {
            if (event.down != 0)
                m_captured = child;
            return true;
        }
    }
    return false;
}

bool Element::on_key(const KeyEvent& event)
{
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Element* child = m_children[i].get();
        if (child->m_visible && child->on_key(event))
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
    for (auto& child : m_children) {
        child->m_parent = nullptr;
        child.reset();
    }
    m_children.clear();
    m_captured = nullptr;
}

void Element::insert_child(std::unique_ptr<Element> child, std::size_t index)
{
    child->m_parent = this;
    child->m_inherited_enabled = is_enabled();
    child->m_inherited_visible = is_visible();
    index = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    if (!m_layout_pending)
        request_layout();
}

std::unique_ptr<Element> Element::take_child(Element* child)
{
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) {
            remove_child(child, i);
            child->m_parent = nullptr;
            return std::unique_ptr<Element>(child);
        }
    return nullptr;
}

void Element::make_dirty()
{
    for (Element* e = this; e != nullptr; e = e->m_parent)
        e->m_dirty = true;
}

void Element::mark_layout_up()
{
    for (Element* e = this; e != nullptr; e = e->m_parent) {
        e->width_range.preferred = -1;
        e->height_range.preferred = -1;
        e->m_layout_pending = true;
    }
}

void Element::request_layout()
{
    mark_layout_up();
}

void Element::set_visible(bool visible)
{
    if (visible == m_visible)
        return;
    bool before = is_visible();
    m_visible = visible;
    if (before != is_visible())
        on_visibility_changed(is_visible());
    make_dirty();
    if (m_parent != nullptr)
        m_parent->on_child_visibility_changed();
}

void Element::set_enabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    bool before = is_enabled();
    m_enabled = enabled;
    if (before != is_enabled())
        on_enabled_changed(is_enabled());
    make_dirty();
}

void Element::update_inherited_visible()
{
    bool before = is_visible();
    m_inherited_visible = m_parent == nullptr || m_parent->is_visible();
    if (before != is_visible())
        on_visibility_changed(is_visible());
}

void Element::update_inherited_enabled()
{
    bool before = is_enabled();
    m_inherited_enabled = m_parent == nullptr || m_parent->is_enabled();
    if (before != is_enabled())
        on_enabled_changed(is_enabled());
}

Element* Element::find(std::u16string_view id) const
{
    for (const auto& child : m_children)
        if (child->m_id == id)
            return child.get();
    for (const auto& child : m_children)
        if (Element* found = child->find(id))
            return found;
    return nullptr;
}

bool Element::load_from_skin(const PropertiesImpl& skin, std::u16string_view node_name)
{
    const SkinNode* node = skin.find_node(node_name);
    if (node == nullptr)
        return false;
    delete_children();
    load(skin, node);
    request_layout();
    return true;
}

void Element::set_border_min(Pair border)
{
    set_pair(m_border_min, border);
}

void Element::set_border_max(Pair border)
{
    set_pair(m_border_max, border);
}

void Element::set_design_size(Pair size)
{
    set_pair(m_design_size, size);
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
    while (e->m_parent != nullptr)
        e = e->m_parent;
    return e;
}

void Element::render(RenderTarget& target, Pair offset)
{
    if (animation_running()) {
        m_visibility_animation->apply(target, offset);
        return;
    }
    if (!m_visible)
        return;
    if (m_cache) {
        RenderSurface& surface = render_cache();
        if (m_cache_op != nullptr)
            surface.draw(target, offset, *m_cache_op);
        else
            surface.draw(target, offset, CopyOp());
    } else {
        paint(target, offset);
    }
    m_dirty = false;
}

RenderSurface& Element::render_cache()
{
    if (m_cache && !m_dirty)
        return m_cache_surface;
    m_cache_surface.recreate(m_size);
    fill_rect_565(m_cache_surface, {0, 0}, m_size, Colour {255, 0, 255, 255});
    paint(m_cache_surface, {0, 0});
    return m_cache_surface;
}

void Element::show_animated(bool show)
{
    if (show == m_visible)
        return;
    if (show)
        set_visible(true);
    if (m_visibility_animation != nullptr) {
        if (animation_running()) {
            DirectionAccess::reverse(*m_visibility_animation);
        } else {
            Element* top = root();
            top->place_x(top->m_position.x, top->m_size.x);
            top->place_y(top->m_position.y, top->m_size.y);
            if (m_cache_op != nullptr)
                m_visibility_animation->set_op(m_cache_op->clone());
            render_cache();
            m_visibility_animation->start(nullptr, show ? 1 : -1, &m_cache_surface);
        }
    }
    if (!show)
        set_visible(false);
}

} // namespace gui
