#include "gui/elements/multinode_element.h"

#include "foundation/strings.h"
#include "gui/elements/button_element.h"
#include "gui/skin/properties.h"

namespace gui {

std::unique_ptr<Element> create_multinode_element()
{
    return std::make_unique<MultiNodeElement>();
}

void MultiNodeListener::on_child_clicked(MultiNodeElement& multinode, ButtonEvent const&)
{
    multinode.select_next(1);
}

void MultiNodeClickHook::on_click(ButtonElement& button, ButtonEvent const& event)
{
    if (!m_owner.is_current_button(button))
        return;
    if (m_owner.m_multinode_listener)
        m_owner.m_multinode_listener->on_child_clicked(m_owner, event);
    else
        m_owner.select_next(1);
}

void MultiNodeClickHook::on_press(ButtonElement&, ButtonEvent const& event)
{
    if (m_owner.m_multinode_listener)
        m_owner.m_multinode_listener->on_child_pressed(m_owner, event);
}

namespace {

// A number of seconds from a string attribute; the value stays as it is when none parses.
void read_seconds(PropertiesImpl const& skin, SkinNode const* node, double& seconds)
{
    std::u16string const text = skin.get_string(node, u"delay", {});
    double parsed = 0.0;
    if (foundation::from_string_double(parsed, text.data(), text.data() + text.size()))
        seconds = parsed;
}

} // namespace

bool MultiNodeElement::is_current_button(ButtonElement const& button) const
{
    return m_current < m_entries.size() && m_entries[m_current].button == &button;
}

void MultiNodeElement::set_multinode_listener(MultiNodeListener* listener)
{
    m_multinode_listener = listener;
    set_listener(listener);
}

void MultiNodeElement::add_child(std::unique_ptr<Element> child, std::size_t index,
    PropertiesImpl const& skin, SkinNode const* node, std::u16string const& type)
{
    double delay = -1.0;
    read_seconds(skin, node, delay);
    adopt(std::move(child), index, delay, type == u"button");
}

void MultiNodeElement::append_entry(std::unique_ptr<Element> child, double delay)
{
    bool const is_button = dynamic_cast<ButtonElement*>(child.get()) != nullptr;
    adopt(std::move(child), m_entries.size(), delay, is_button);
}

void MultiNodeElement::adopt(std::unique_ptr<Element> child, std::size_t index, double delay, bool is_button)
{
    // A freshly loaded multinode shows its first child only.
    if (!m_entries.empty())
        child->set_visible(false);
    Entry entry {nullptr, delay};
    if (is_button) {
        // The kind name is the skin's word; the cast keeps a mismatched element from being misused.
        entry.button = dynamic_cast<ButtonElement*>(child.get());
        if (entry.button)
            entry.button->set_button_listener(&click_hook);
    }
    m_entries.insert(m_entries.begin() + index, entry);
    insert_child(std::move(child), index);
}

void MultiNodeElement::load(PropertiesImpl const& skin, SkinNode const* node)
{
    Element::load(skin, node);
    m_label = skin.translate(skin.get_string(node, u"text", {}));
    read_seconds(skin, node, m_delay);
    m_movie = skin.get_int(node, u"movie", 0) != 0;
    set_label(m_label);
}

void MultiNodeElement::set_label(std::u16string const& label)
{
    m_label = label;
    for (Entry const& entry : m_entries)
        if (entry.button)
            entry.button->set_text(m_label);
}

void MultiNodeElement::set_current(std::uint32_t index, std::uint8_t flag)
{
    if (index == m_current)
        return;
    m_current = index;
    refresh_visibility();
    if (m_multinode_listener)
        m_multinode_listener->on_current_changed(*this, flag);
}

void MultiNodeElement::select_next(std::uint8_t flag)
{
    if (m_entries.empty())
        return;
    set_current(static_cast<std::uint32_t>((m_current + 1) % m_entries.size()), flag);
}

void MultiNodeElement::refresh_visibility()
{
    for (std::size_t i = 0; i < child_count(); ++i)
        child(i)->set_visible(i == m_current);
}

void MultiNodeElement::remove_child(Element* removed, std::size_t index)
{
    if (index < m_entries.size())
        m_entries.erase(m_entries.begin() + index);
    m_current = m_entries.empty() ? 0 : m_current % static_cast<std::uint32_t>(m_entries.size());
    Element::remove_child(removed, index);
    refresh_visibility();
}

void MultiNodeElement::life_cycle(double dt)
{
    Element::life_cycle(dt);
    if (!m_movie || !is_visible() || m_entries.empty())
        return;
    elapsed += dt;
    double delay = m_entries[m_current].delay;
    if (delay == -1.0)
        delay = m_delay;
    if (elapsed >= delay) {
        elapsed -= delay;
        select_next(0);
    }
}

} // namespace gui
