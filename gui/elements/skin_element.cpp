#include "gui/elements/skin_element.h"

#include "gui/skin/properties.h"

namespace gui {

void SkinElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    surround_colour = skin.get_color(node, u"outside_color", Colour {0, 0, 0, 255});
}

void ItemElement::update(VListElement&, RowPlacement)
{
}

} // namespace gui
