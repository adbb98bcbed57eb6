#pragma once

#include "gui/elements/element.h"
#include "gui/elements/key_table.h"
#include "gui/elements/listeners.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gui {

// The "button" kind: turns the pen and one bound key into press, drag and click reports, and
// shows one of its state children "#normal", "#pressed" and "#disabled".
class ButtonElement : public Element {
public:
    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void on_enabled_changed(bool enabled) override;
    bool mouse_button(const PointerEvent& event) override;
    bool mouse_move(const PointerEvent& event) override;
    bool on_key(const KeyEvent& event) override;

    ButtonListener* button_listener() const { return handler; }
    // The typed listener alone, as binding a named child sets it.
    void bind_listener(ButtonListener* listener) { handler = listener; }
    // The typed listener, whose shared base also becomes the element's listener.
    void set_button_listener(ButtonListener* listener);

    void set_text(const std::u16string& text);
    const std::u16string& label() const { return caption; }
    key::Code bind_key() const { return bound_key; }
    void set_bind_key(key::Code code) { bound_key = code; }
    bool is_pressed() const { return pointer_pressed || key_pressed; }

    // Looks up the state children again and shows the one that fits.
    void bind_state_children();
    void refresh_state();

private:
    enum class By { pointer, key };
    void set_state(bool was_pressed, bool cancelled, Pair position, By by);

    ButtonListener* handler = nullptr;
    Element* normal = nullptr;
    Element* pressed = nullptr;
    Element* disabled = nullptr;
    key::Code bound_key = key::none;
    std::u16string caption;
    bool pointer_pressed = false;
    bool key_pressed = false;
    Pair last_pointer;
};

std::unique_ptr<Element> create_button_element();

} // namespace gui
