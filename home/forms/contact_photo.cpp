#include "home/forms/contact_photo.h"

#include "gui/graphics/colour.h"
#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_target.h"
#include "platform/gdi/surface.h"

namespace home {

namespace {

// The frame's window pixels carry the text flag, and the shade sets that flag on the photo
// pixel it keeps beneath them; on a key pixel of the photo that makes a magenta that no key
// operation takes for transparent.
void unflag_key(platform::Surface& surface)
{
    constexpr std::uint16_t flagged_key = gui::key_colour | gui::text_flag;
    for (int y = 0; y < surface.height(); ++y) {
        std::uint16_t* row = surface.row(y);
        // A select rather than a branch, so that the row is done a register at a time.
        for (int x = 0; x < surface.width(); ++x)
            row[x] = row[x] == flagged_key ? gui::key_colour : row[x];
    }
}

} // namespace

int photo_side(const gui::Picture& frame)
{
    return frame.border_max().x - frame.origin().x;
}

gui::Picture framed_photo(const device::Contact& contact, const gui::Picture& frame)
{
    const platform::Surface* photo = contact.picture.rep().surface();
    const gui::Pair extent {frame.border_max().x - frame.origin().x, frame.border_max().y - frame.origin().y};
    if (contact.picture.is_empty() || photo == nullptr || extent.x <= 0 || extent.y <= 0)
        return frame;
    auto surface = platform::create_memory_surface(extent.x, extent.y);
    if (!surface || surface->pixels() == nullptr)
        return frame;
    const gui::Clip whole {0, 0, extent.x, extent.y};
    gui::stretch_blit_rect(*surface, 0, 0, extent.x, extent.y, *photo, 0, 0, photo->width(), photo->height(),
        whole, gui::CopyOp {});
    gui::RenderTarget target(*surface);
    frame.draw(target, {0, 0}, extent, gui::ShadeOp(0));
    unflag_key(*surface);
    return gui::Picture::from_surface(std::move(surface));
}

} // namespace home
