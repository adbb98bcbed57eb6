#pragma once

// An edit with a hint that shows while it is empty and an optional "clear" button that shows
// while it is not and empties it.

#include "gui/elements/element.h"
#include "gui/elements/listeners.h"

namespace gui {

class ButtonElement;
class EditElement;
class TextElement;

class LabelEditElement final : public Element, public EditListener, public ButtonListener {
public:
    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void on_edit_changed(EditElement& edit) override;
    void on_click(ButtonElement& button, const ButtonEvent& event) override;

    EditElement* edit() const { return edit_child; }
    TextElement* hint() const { return hint_child; }
    ButtonElement* clear() const { return clear_button; }
    EditListener* edit_listener() const { return owner_listener; }
    void set_edit_listener(EditListener* listener) { owner_listener = listener; }

private:
    void show_states();

    EditElement* edit_child = nullptr;
    TextElement* hint_child = nullptr;
    ButtonElement* clear_button = nullptr;
    EditListener* owner_listener = nullptr;
};

std::unique_ptr<Element> create_label_edit_element();

} // namespace gui
