/*
 * Draws the children inside a ClipScope, which stays alive until the base paint has returned.
 */
#include "gui/elements/clip_element.h"

namespace gui {

std::unique_ptr<Element> create_clip_element()
{
    return std::make_unique<ClipElement>();
}

void ClipElement::paint(RenderTarget& target, Pair offset)
{
    ClipScope scope(target, offset, size());
    Element::paint(target, offset);
}

} // namespace gui
