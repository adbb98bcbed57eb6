#pragma once

// A text the user types: while it has the focus the native edit control lies over it, and
// every change typed there comes back through set_text.

#include "gui/elements/text_element.h"

namespace gui {

class EditListener;

class EditElement : public TextElement {
public:
    ~EditElement() override;

    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    bool mouse_button(const PointerEvent& event) override;
    void on_visibility_changed(bool shown) override;
    void layout_y() override;
    bool on_char(const std::u16string& character) override;
    void set_text(const std::u16string& text) override;

    void take_focus();
    bool focused() const;

    EditListener* edit_listener() const { return owner_listener; }
    void set_edit_listener(EditListener* listener) { owner_listener = listener; }
    // The typed listener alone, as binding a named child sets it.
    void bind_listener(EditListener* listener) { owner_listener = listener; }
    Colour background_color() const { return background; }
    void set_background_color(Colour colour) { background = colour; }

private:
    void refresh_control();

    EditListener* owner_listener = nullptr;
    Colour background {0, 0, 0, 255};
};

std::unique_ptr<Element> create_edit_element();

} // namespace gui
