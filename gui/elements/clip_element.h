#pragma once

#include "gui/elements/element.h"

namespace gui {

// A group whose children are clipped to its rectangle.
class ClipElement final : public Element {
public:
    void paint(RenderTarget& target, Pair offset) override;
};

std::unique_ptr<Element> create_clip_element();

} // namespace gui
