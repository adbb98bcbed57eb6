#pragma once

#include "gui/elements/element.h"
#include "gui/graphics/colour.h"

namespace gui {

// A filled rectangle. Its children are loaded, laid out and asked for input, but not drawn.
class ColorElement final : public Element {
public:
    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void paint(RenderTarget& target, Pair offset) override;
    std::unique_ptr<Element> copy_loaded() const override;

    Colour color() const { return fill_colour; }
    void set_color(Colour color);

private:
    Colour fill_colour {255, 0, 255, 255};
};

std::unique_ptr<Element> create_color_element();

// Fills the rectangle with the colour packed to RGB565; the alpha byte is ignored.
void fill_rect_565(RenderTarget& target, Pair position, Pair size, Colour colour);

} // namespace gui
