/*
 * Ties a text element to the native edit control: a press asks the EditFocus holder for it, and
 * hiding or destroying the element gives it back. New text or a new placing refreshes the control
 * while this element has it, and text changes are reported to the listener.
 */
#include "gui/elements/edit_element.h"

#include "gui/elements/edit_focus.h"
#include "gui/elements/listeners.h"
#include "gui/skin/properties.h"

namespace gui {

std::unique_ptr<Element> create_edit_element()
{
    return std::make_unique<EditElement>();
}

EditElement::~EditElement()
{
    // The native control would otherwise go on reporting its changes to a freed element.
    if (focused())
        EditFocus::current()->set_edit_focus(nullptr);
}

void EditElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    TextElement::load(skin, node);
    background = skin.get_color(node, u"background_color", Colour {0, 0, 0, 255});
}

bool EditElement::focused() const
{
    EditFocus* holder = EditFocus::current();
    return holder != nullptr && holder->focused_edit() == this;
}

void EditElement::take_focus()
{
    EditFocus* holder = EditFocus::current();
    if (holder != nullptr && holder->focused_edit() != this)
        holder->set_edit_focus(this);
}

void EditElement::refresh_control()
{
    // Passing the element that already has the focus asks the holder for a refresh, which
    // take_focus never does.
    if (focused())
        EditFocus::current()->set_edit_focus(this);
}

bool EditElement::mouse_button(const PointerEvent& event)
{
    if (event.down != 0 && !focused())
        take_focus();
    return Element::mouse_button(event);
}

void EditElement::on_visibility_changed(bool shown)
{
    Element::on_visibility_changed(shown);
    // Hiding an ancestor also leads here, because effective visibility is passed down the tree.
    if (!shown && focused())
        EditFocus::current()->set_edit_focus(nullptr);
}

void EditElement::layout_y()
{
    Element::layout_y();
    refresh_control();
}

bool EditElement::on_char(const std::u16string& character)
{
    // The character is not stored here; typed text comes through set_text.
    if (!character.empty() && focused()) {
        request_layout();
        if (owner_listener != nullptr)
            owner_listener->on_edit_changed(*this);
    }
    return true;
}

void EditElement::set_text(const std::u16string& text)
{
    // Equal text ends here, without a refresh or a report.
    if (text == this->text())
        return;
    TextElement::set_text(text);
    refresh_control();
    if (owner_listener != nullptr)
        owner_listener->on_edit_changed(*this);
}

} // namespace gui
