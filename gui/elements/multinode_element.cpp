#include "gui/elements/multinode_element.h"

#include "foundation/strings.h"
#include "gui/elements/button_element.h"
#include "gui/skin/properties.h"

namespace gui {

std::unique_ptr<Element> create_multinode_element()
{
    return std::make_unique<MultiNodeElement>();
}

// An override takes over the stepping, because the hook does not step by itself while a handler is
// set.
void MultiNodeListener::on_child_clicked(MultiNodeElement& multinode, const ButtonEvent&)
{
    multinode.select_next(1);
}

void MultiNodeClickHook::on_click(ButtonElement& button, const ButtonEvent& event)
{
    // Clicks count only from the shown button, whereas presses are passed on from every button
    // child.
    if (!owner.is_current_button(button))
        return;
    if (owner.handler)
        owner.handler->on_child_clicked(owner, event);
    else
        owner.select_next(1);
}

void MultiNodeClickHook::on_press(ButtonElement&, const ButtonEvent& event)
{
    if (owner.handler)
        owner.handler->on_child_pressed(owner, event);
}

namespace {

// A number of seconds from a string attribute; the value stays as it is when none parses.
void read_seconds(const PropertiesImpl& skin, const SkinNode* node, double& seconds)
{
    std::u16string const text = skin.get_string(node, u"delay", {});
    double parsed = 0.0;
    if (foundation::from_string_double(parsed, text.data(), text.data() + text.size()))
        seconds = parsed;
}

} // namespace

bool MultiNodeElement::is_current_button(const ButtonElement& button) const
{
    // The bounds check also covers an empty list, where current_index is 0.
    return current_index < entry_list.size() && entry_list[current_index].button == &button;
}

void MultiNodeElement::set_multinode_listener(MultiNodeListener* listener)
{
    handler = listener;
    // Element gets the listener too, unlike in bind_listener, which sets the handler alone.
    set_listener(listener);
}

void MultiNodeElement::add_child(std::unique_ptr<Element> child, std::size_t index,
    const PropertiesImpl& skin, const SkinNode* node, const std::u16string& type)
{
    // Stays -1.0 when the node has no readable delay, which life_cycle takes as the multinode's
    // own delay.
    double entry_delay = -1.0;
    read_seconds(skin, node, entry_delay);
    adopt(std::move(child), index, entry_delay, type == u"button");
}

void MultiNodeElement::append_entry(std::unique_ptr<Element> child, double seconds)
{
    // There is no kind name here, so the type is tested directly, before the child is moved away.
    const bool is_button = dynamic_cast<ButtonElement*>(child.get()) != nullptr;
    adopt(std::move(child), entry_list.size(), seconds, is_button);
}

void MultiNodeElement::adopt(
    std::unique_ptr<Element> child, std::size_t index, double entry_delay, bool is_button)
{
    // A freshly loaded multinode shows its first child only.
    if (!entry_list.empty())
        child->set_visible(false);
    Entry entry {nullptr, entry_delay};
    if (is_button) {
        // The kind name is the skin's word; the cast keeps a mismatched element from being misused.
        entry.button = dynamic_cast<ButtonElement*>(child.get());
        if (entry.button)
            entry.button->set_button_listener(&click_hook);
    }
    // The index must not exceed the current entry count, and the child goes in at the same place.
    entry_list.insert(entry_list.begin() + index, entry);
    insert_child(std::move(child), index);
}

void MultiNodeElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    label = skin.translate(skin.get_string(node, u"text", {}));
    read_seconds(skin, node, delay);
    set_movie(skin.get_int(node, u"movie", 0) != 0);
    set_label(label);
}

void MultiNodeElement::set_label(const std::u16string& text)
{
    label = text;
    for (const Entry& entry : entry_list)
        if (entry.button)
            entry.button->set_text(label);
}

void MultiNodeElement::set_current(std::uint32_t index, std::uint8_t flag)
{
    // The shown child is always one of the entries.
    if (index == current_index || index >= entry_list.size())
        return;
    current_index = index;
    // Index and visibility are settled before the handler is called, so it sees the new child as
    // current.
    refresh_visibility();
    if (handler)
        handler->on_current_changed(*this, flag);
}

void MultiNodeElement::select_next(std::uint8_t flag)
{
    if (entry_list.empty())
        return;
    // Wraps at the end: with three entries, 2 goes to (2 + 1) % 3 = 0. A single entry leads back
    // to itself, and set_current then reports nothing.
    set_current(static_cast<std::uint32_t>((current_index + 1) % entry_list.size()), flag);
}

void MultiNodeElement::refresh_visibility()
{
    for (std::size_t i = 0; i < child_count(); ++i)
        child(i)->set_visible(i == current_index);
}

std::unique_ptr<Element> MultiNodeElement::remove_child(Element* removed, std::size_t index)
{
    if (index < entry_list.size())
        entry_list.erase(entry_list.begin() + index);
    // Keeps the index inside the shortened list: removing the last of three while it is shown
    // gives 2 % 2 = 0. The handler is not told.
    current_index = entry_list.empty() ? 0 : current_index % static_cast<std::uint32_t>(entry_list.size());
    std::unique_ptr<Element> detached = Element::remove_child(removed, index);
    refresh_visibility();
    return detached;
}

void MultiNodeElement::set_movie(bool on)
{
    movie = on;
    set_steps_every_frame(on);
}

void MultiNodeElement::life_cycle(double dt)
{
    Element::life_cycle(dt);
    // Time spent hidden or with the movie off is not counted.
    if (!movie || !is_visible() || entry_list.empty())
        return;
    elapsed += dt;
    double wait = entry_list[current_index].delay;
    if (wait == -1.0)
        wait = delay;
    if (elapsed >= wait) {
        // The remainder carries over, so 1.05 against a wait of 1.0 leaves 0.05. At most one step
        // is taken per call.
        elapsed -= wait;
        select_next(0);
    }
}

} // namespace gui
