#include "gui/elements/image_element.h"

#include "gui/graphics/mask_op.h"
#include "gui/skin/properties.h"

#include <algorithm>

namespace gui {

std::unique_ptr<Element> create_image_element()
{
    return std::make_unique<ImageElement>();
}

void ImageElement::load(const PropertiesImpl& skin, const SkinNode* node)
{
    Element::load(skin, node);
    src = skin.get_picture(node, u"src", Picture());
    mask_picture = skin.get_picture(node, u"mask", Picture());
    if (!mask_picture.is_empty() && mask_picture.bitmap_size() == src.bitmap_size()) {
        // With a fitting mask the "alpha" attribute is not read, so the two never combine.
        auto op = std::make_unique<MaskOp>(mask_picture);
        op->set_surface(mask_picture.rep().surface());
        draw_op = std::move(op);
    } else {
        // A mask of another size than the source is ignored.
        int alpha = skin.get_int(node, u"alpha", -1);
        if (alpha != -1)
            draw_op = std::make_unique<AlphaOp>(alpha);
    }
    grows = skin.get_int(node, u"grow", 0) != 0;
}

std::unique_ptr<Element> ImageElement::copy_loaded() const
{
    auto copy = std::make_unique<ImageElement>();
    if (!copy->take_loaded(*this))
        return nullptr;
    copy->src = src;
    copy->mask_picture = mask_picture;
    // A mask op points at the mask's surface, which the copied picture shares.
    copy->draw_op = draw_op != nullptr ? draw_op->clone() : nullptr;
    copy->grows = grows;
    return copy;
}

void ImageElement::paint(RenderTarget& target, Pair offset)
{
    if (draw_op != nullptr)
        src.draw(target, offset, size(), *draw_op);
    else
        src.draw(target, offset, size(), CopyOp());
}

void ImageElement::grow_to_picture(SizeRange& range, int Pair::*axis) const
{
    if (!grows)
        return;
    // An origin of 2 and a border_max of 30 ask for 28, as both the preferred and the minimum
    // size.
    int extent = src.border_max().*axis - src.origin().*axis;
    range.preferred = std::max(range.preferred, extent);
    range.minimum = std::max(range.minimum, extent);
}

void ImageElement::measure_x(SizeRange& range)
{
    Element::measure_x(range);
    grow_to_picture(range, &Pair::x);
}

void ImageElement::measure_y(SizeRange& range)
{
    Element::measure_y(range);
    grow_to_picture(range, &Pair::y);
}

void ImageElement::set_image(const Picture& picture)
{
    if (picture.equals(src))
        return;
    src = picture;
    // The picture's size counts in the measure only when growing; otherwise the rectangle stays
    // and repainting is enough.
    if (grows)
        request_layout();
    else
        make_dirty();
}

} // namespace gui
