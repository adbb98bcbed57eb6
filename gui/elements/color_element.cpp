/*
 * Paints a rectangle in one colour, read from the skin by load or changed later through set_color,
 * which requests a repaint only when the value differs.
 */
#include "gui/elements/color_element.h"

#include "gui/skin/properties.h"

namespace gui {

std::unique_ptr<Element> create_color_element()
{
    return std::make_unique<ColorElement>();
}

void fill_rect_565(RenderTarget& target, Pair position, Pair size, Colour colour)
{
    target.fill(position, size, SolidFillOp(pack565(colour)));
}

void ColorElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    fill_colour = skin.get_color(node, u"color", Colour {0, 0, 0, 255});
}

std::unique_ptr<Element> ColorElement::copy_loaded() const
{
    auto copy = std::make_unique<ColorElement>();
    // Without the loaded base state the half-made copy is dropped, so callers must expect null.
    if (!copy->take_loaded(*this))
        return nullptr;
    copy->fill_colour = fill_colour;
    return copy;
}

void ColorElement::paint(RenderTarget& target, Pair offset)
{
    // Element::paint is not called, which is why children stay undrawn.
    fill_rect_565(target, offset, size(), fill_colour);
}

void ColorElement::set_color(Colour color)
{
    if (color == fill_colour)
        return;
    fill_colour = color;
    make_dirty();
}

} // namespace gui
