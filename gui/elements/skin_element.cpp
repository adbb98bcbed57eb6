#include "gui/elements/skin_element.h"

#include "gui/skin/properties.h"

#include <typeinfo>

namespace gui {

void SkinElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    surround_colour = skin.get_color(node, u"outside_color", Colour {0, 0, 0, 255});
}

bool SkinElement::take_loaded_skin(const SkinElement& loaded)
{
    if (!take_loaded(loaded))
        return false;
    surround_colour = loaded.surround_colour;
    return true;
}

std::unique_ptr<Element> SkinElement::copy_loaded() const
{
    // Kinds made on these keep state of their own.
    std::unique_ptr<SkinElement> copy;
    if (typeid(*this) == typeid(SkinElement))
        copy = std::make_unique<SkinElement>();
    else if (typeid(*this) == typeid(ItemElement))
        copy = std::make_unique<ItemElement>();
    if (copy == nullptr || !copy->take_loaded_skin(*this))
        return nullptr;
    return copy;
}

void ItemElement::update(VListElement&, RowPlacement)
{
}

} // namespace gui
