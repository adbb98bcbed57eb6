/*
 * Draws an icon over one element of a list row, straight into the target's 16-bit pixels. set()
 * remembers element and handle, and paint() scales, centres and clips the image each time.
 */
#include "home/forms/row_icon.h"

#include "platform/gdi/icon_image.h"
#include "platform/gdi/icons.h"

#include <algorithm>

namespace home {

void RowIcon::set(gui::Element& node, platform::HICON icon)
{
    // Only the address is kept, so the element must outlive later calls to paint().
    shown_on = &node;
    handle = icon;
    node.make_dirty();
}

void RowIcon::paint(gui::RenderTarget& target, gui::Pair offset, const gui::Element& row) const
{
    if (shown_on == nullptr || handle == nullptr || !shown_on->is_visible() || target.view() == nullptr)
        return;
    auto image = platform::icon_image_of(handle);
    if (image == nullptr)
        return;
    // Subtracting the row's position makes the element's place relative to the row: offset 10,
    // element at 105 and row at 100 give 15. With a box of 0, a 16-pixel image is left unscaled
    // and starts 8 pixels earlier.
    const gui::Pair box = shown_on->size();
    if (box.x > 0 && box.y > 0 && (box.x != image->width() || box.y != image->height()))
        image = image->scaled(box.x, box.y);
    if (image == nullptr)
        return;
    // Centred in the element, for an element of no size yet.
    const gui::Pair at {offset.x + shown_on->position().x - row.position().x + (box.x - image->width()) / 2,
        offset.y + shown_on->position().y - row.position().y + (box.y - image->height()) / 2};
    platform::Surface& surface = *target.view();
    const gui::Pair low = target.clip_min();
    const gui::Pair high = target.clip_max();
    const int x0 = std::max(at.x, low.x);
    const int y0 = std::max(at.y, low.y);
    const int x1 = std::min({at.x + image->width(), high.x, surface.width()});
    const int y1 = std::min({at.y + image->height(), high.y, surface.height()});
    for (int y = std::max(y0, 0); y < y1; ++y) {
        std::uint16_t* line = surface.row(y);
        for (int x = std::max(x0, 0); x < x1; ++x) {
            // Pixels the icon does not cover keep the background already drawn.
            if (image->covers(x - at.x, y - at.y))
                line[x] = image->pixel(x - at.x, y - at.y);
        }
    }
}

} // namespace home
