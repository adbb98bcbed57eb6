/*
 * Turns pointer and key input into press, drag and click calls on one listener, and shows the
 * child that matches the button's state. Both input paths note the old pressed state, change their
 * own flag and meet in set_state, which compares old with new. load and bind_state_children find
 * the "#normal", "#pressed" and "#disabled" children, and refresh_state picks among them.
 */
#include "gui/elements/button_element.h"

#include "gui/elements/key_table.h"
#include "gui/skin/properties.h"

namespace gui {

std::unique_ptr<Element> create_button_element()
{
    return std::make_unique<ButtonElement>();
}

void ButtonElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    normal = pressed = disabled = nullptr;
    bound_key = key::none;
    std::u16string const key_name = skin.get_string(node, u"bind_key", {});
    if (!key_name.empty())
        bound_key = find_key_code(key_name);
    set_text(skin.translate(skin.get_string(node, u"text", {})));
    bind_state_children();
}

void ButtonElement::set_button_listener(ButtonListener* listener)
{
    handler = listener;
    set_listener(listener);
}

void ButtonElement::bind_state_children()
{
    normal = find(u"#normal");
    pressed = find(u"#pressed");
    disabled = find(u"#disabled");
    for (Element* state : {normal, pressed, disabled})
        if (state)
            state->set_listener(nullptr);
    refresh_state();
}

void ButtonElement::set_text(const std::u16string& text)
{
    if (text == caption)
        return;
    caption = text;
    set_attribute(u"#text", text);
}

void ButtonElement::refresh_state()
{
    Element* chosen = normal;
    if (!is_enabled())
        chosen = disabled;
    else if (is_pressed())
        chosen = pressed;
    // A skin may leave out the pressed or disabled child; the normal one then stays visible for
    // that state.
    if (!chosen)
        chosen = normal;
    for (Element* state : {normal, pressed, disabled})
        if (state)
            state->set_visible(state == chosen);
}

void ButtonElement::on_enabled_changed(bool enabled)
{
    Element::on_enabled_changed(enabled);
    refresh_state();
}

bool ButtonElement::mouse_button(const PointerEvent& event)
{
    // Must be read before the flag changes, or set_state would see no transition.
    const bool was = is_pressed();
    if (event.flag == 0) {
        pointer_pressed = event.down != 0;
        last_pointer = {event.x, event.y};
    }
    if (pointer_pressed && handler) {
        // The listener gets a drag with zero movement at the press position, ahead of on_press.
        DragEvent drag {event.x, event.y, 0, 0, 0, 0};
        handler->on_drag(*this, drag);
    }
    set_state(was, event.cancelled != 0, {event.x, event.y}, By::pointer);
    return true;
}

bool ButtonElement::mouse_move(const PointerEvent& event)
{
    if (!pointer_pressed)
        return true;
    DragEvent drag {event.x, event.y, event.x - last_pointer.x, event.y - last_pointer.y, 0, 0};
    if (handler)
        handler->on_drag(*this, drag);
    // What the listener left unused is reported again with the next movement.
    last_pointer = {event.x - drag.keep_x, event.y - drag.keep_y};
    return true;
}

bool ButtonElement::on_key(const KeyEvent& event)
{
    if (bound_key == key::none || bound_key != event.key_code)
        return false;
    const bool was = is_pressed();
    key_pressed = event.down != 0;
    // A key has no position of its own, so the events carry the button's centre.
    set_state(was, false, position() + divide_size(size(), 2.0), By::key);
    return true;
}

void ButtonElement::set_state(bool was_pressed, bool cancelled, Pair position, By by)
{
    // A disabled button still reports the change of state, but as cancelled, and so never clicks.
    if (!is_enabled())
        cancelled = true;
    const bool now = is_pressed();
    if (was_pressed != now) {
        if (handler)
            handler->on_press(*this, ButtonEvent {position.x, position.y, cancelled});
        refresh_state();
    }
    // A click needs a change from pressed to released that was not cancelled.
    if (!was_pressed || now || cancelled)
        return;
    // A pen lifted outside the button has already given its on_press, but makes no click; a key
    // release skips this test.
    if (by == By::pointer && !hit_test(position))
        return;
    if (handler)
        handler->on_click(*this, ButtonEvent {position.x, position.y, 1});
}

} // namespace gui
