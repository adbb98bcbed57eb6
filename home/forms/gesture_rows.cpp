/*
 * Builds the help pages: each constructor loads its template from the skin, then binds the
 * children it needs and fills in the translated text. Loading has to come first, since the
 * children are looked up in the loaded page.
 */
#include "home/forms/gesture_rows.h"

#include "gui/elements/bind_child.h"
#include "gui/elements/text_element.h"
#include "gui/skin/pelkor.h"

namespace home {

namespace {

void load_page(gui::ItemElement& page, const gui::PropertiesImpl& properties, std::u16string_view node)
{
    if (!page.load_from_skin(properties, node))
        pelkor::throw_node_not_found_in_skin(std::u16string(node));
}

// The bound pointer is dropped on return; the call is made only for the lookup of the name.
void require(gui::ItemElement& page, std::u16string_view name)
{
    gui::Element* child = nullptr;
    gui::bind_child(child, page, name);
}

void translate_into(gui::ItemElement& page, const gui::PropertiesImpl& properties, std::u16string_view name,
    const char16_t* key)
{
    gui::TextElement* text = nullptr;
    gui::bind_child(text, page, name);
    // The pointer is used unchecked, so bind_child must have set it by the time it returns.
    text->set_text(properties.translate(key));
}

} // namespace

GestureRun::GestureRun(const gui::PropertiesImpl& properties)
{
    load_page(*this, properties, u"GestureRun");
    require(*this, u"image");
    translate_into(*this, properties, u"text", u"GESTURE_TEXT_0");
}

// The numbers in the text keys are not page positions: this page comes second in the help but uses
// text 3.
GestureClose::GestureClose(const gui::PropertiesImpl& properties)
{
    load_page(*this, properties, u"GestureClose");
    require(*this, u"image");
    translate_into(*this, properties, u"text", u"GESTURE_TEXT_3");
}

GestureTip::GestureTip(const gui::PropertiesImpl& properties)
{
    load_page(*this, properties, u"GestureTip");
    translate_into(*this, properties, u"text", u"GESTURE_TEXT_1");
}

GestureMenu::GestureMenu(const gui::PropertiesImpl& properties)
{
    load_page(*this, properties, u"GestureMenu");
    require(*this, u"image");
    translate_into(*this, properties, u"text1", u"GESTURE_TEXT_2_1");
    translate_into(*this, properties, u"text2", u"GESTURE_TEXT_2_2");
}

} // namespace home
