#include "gui/elements/rich_text_link_element.h"

#include "gui/elements/rich_text_element.h"

namespace gui {

RichTextLinkElement::RichTextLinkElement(
    RichTextBlock& owner, const Font& normal_font, const Font& pressed_font, RichTextCallback* callback)
    : run(owner)
    , normal(normal_font)
    , pressed(pressed_font)
    , link_callback(callback)
{
    set_font(normal);
}

bool RichTextLinkElement::mouse_button(const PointerEvent& event)
{
    const bool down = event.down != 0;
    for (Element* word : run.children)
        if (auto* text = dynamic_cast<TextElement*>(word))
            text->set_font(down ? pressed : normal);
    make_dirty();
    // The callback comes last: it may delete the rich text, and this element with it.
    if (!down && link_callback != nullptr && event.cancelled == 0 && hit_test(event.position()))
        link_callback->on_link(*this);
    return true;
}

} // namespace gui
