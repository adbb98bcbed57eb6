/*
 * Keeps a hint and a clear button in step with whether the edit holds text. A change reported by
 * the edit refreshes both and is then passed to the outside listener, while a click on the clear
 * button empties the edit.
 */
#include "gui/elements/label_edit_element.h"

#include "gui/elements/bind_child.h"
#include "gui/elements/button_element.h"
#include "gui/elements/edit_element.h"
#include "gui/skin/properties.h"

namespace gui {

std::unique_ptr<Element> create_label_edit_element()
{
    return std::make_unique<LabelEditElement>();
}

void LabelEditElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    // Cleared first, so no pointer from an earlier load is seen while the children are loaded and
    // bound again.
    edit_child = nullptr;
    hint_child = nullptr;
    clear_button = nullptr;
    Element::load(skin, node);
    const std::u16string hint_text = skin.translate(skin.get_string(node, u"text", {}));
    ListenerBase* shared = static_cast<EditListener*>(this);
    bind_child(edit_child, *this, u"#edit", shared);
    edit_child->bind_listener(this);
    bind_child(hint_child, *this, u"#text");
    hint_child->set_text(hint_text);
    try_bind_child(clear_button, *this, u"clear", static_cast<ButtonListener*>(this));
    // Comes last because it uses the edit and the hint without a null check; only the clear button
    // may be absent.
    show_states();
}

void LabelEditElement::show_states()
{
    const bool empty = edit_child->text().empty();
    hint_child->set_visible(empty);
    if (clear_button != nullptr)
        clear_button->set_visible(!empty);
}

void LabelEditElement::on_edit_changed(EditElement& edit)
{
    if (&edit == edit_child)
        show_states();
    // Forwarded after the refresh, so the listener finds the hint and button already up to date.
    if (owner_listener != nullptr)
        owner_listener->on_edit_changed(edit);
}

void LabelEditElement::on_click(ButtonElement& button, const ButtonEvent&)
{
    if (&button == clear_button)
        edit_child->set_text({});
}

} // namespace gui
