#pragma once

// An icon handle shown over one element of a list row, scaled to the element. The handle is
// not owned.

#include "gui/elements/element.h"
#include "gui/graphics/render_target.h"
#include "platform/types.h"

namespace home {

class RowIcon final {
public:
    void set(gui::Element& node, platform::HICON icon);
    // Draws over the element's rectangle, for a row painted with its top-left at the offset.
    void paint(gui::RenderTarget& target, gui::Pair offset, const gui::Element& row) const;
    platform::HICON icon() const { return handle; }

private:
    gui::Element* shown_on = nullptr;
    platform::HICON handle = nullptr;
};

} // namespace home
