#pragma once

#include "gui/elements/element.h"
#include "gui/graphics/picture.h"

namespace gui {

// A picture drawn over the element's rectangle, its borders kept and its middle tiled.
class ImageElement final : public Element {
public:
    void load(const PropertiesImpl& skin, const SkinNode* node) override;
    void paint(RenderTarget& target, Pair offset) override;
    void measure_x(SizeRange& range) override;
    void measure_y(SizeRange& range) override;
    std::unique_ptr<Element> copy_loaded() const override;

    // Nothing when the picture equals the current one.
    void set_image(const Picture& picture);
    const Picture& image() const { return src; }
    const Picture& mask() const { return mask_picture; }
    const PixelOp* op() const { return draw_op.get(); }
    bool grow() const { return grows; }

private:
    void grow_to_picture(SizeRange& range, int Pair::*axis) const;

    // What paint reads first, next to the fields of the element that a frame reads.
    std::unique_ptr<PixelOp> draw_op;
    Picture src;
    Picture mask_picture;
    bool grows = false;
};

std::unique_ptr<Element> create_image_element();

} // namespace gui
