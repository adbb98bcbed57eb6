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
    m_mask = skin.get_picture(node, u"mask", Picture());
    if (!m_mask.is_empty() && m_mask.bitmap_size() == src.bitmap_size()) {
        auto op = std::make_unique<MaskOp>(m_mask);
        op->set_surface(m_mask.rep().surface());
        m_op = std::move(op);
    } else {
        // A mask of another size than the source is ignored.
        int alpha = skin.get_int(node, u"alpha", -1);
        if (alpha != -1)
            m_op = std::make_unique<AlphaOp>(alpha);
    }
    m_grow = skin.get_int(node, u"grow", 0) != 0;
}

void ImageElement::paint(RenderTarget& target, Pair offset)
{
    if (m_op != nullptr)
        src.draw(target, offset, size(), *m_op);
    else
        src.draw(target, offset, size(), CopyOp());
}

void ImageElement::grow_to_picture(SizeRange& range, int Pair::*axis) const
{
    if (!m_grow)
        return;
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
    if (m_grow)
        request_layout();
    else
        make_dirty();
}

} // namespace gui
