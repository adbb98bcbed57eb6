/*
 * Keeps one GDI surface, sized in the constructor from the system icon metrics, and reuses it for
 * each paint. set_hicon() only stores the handle and marks the element dirty; the drawing itself
 * waits for paint().
 */
#include "home/icon_element.h"

#include "foundation/log.h"
#include "gui/graphics/render_target.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/icons.h"
#include "platform/state/system_metrics.h"

#include <algorithm>

namespace home {

IconElement::IconElement()
    : drawn_size {
        platform::GetSystemMetrics(platform::SM_CXICON), platform::GetSystemMetrics(platform::SM_CYICON)}
{
    canvas = platform::create_gdi_surface(drawn_size.x, drawn_size.y);
    set_design_size(drawn_size);
}

IconElement::~IconElement() = default;

void IconElement::set_hicon(platform::HICON icon, TakeDesignSize take)
{
    // The same handle returns before the size is looked at, so TakeDesignSize::yes matters only
    // together with a new icon.
    if (icon == held)
        return;
    if (take == TakeDesignSize::yes)
        drawn_size = design_size();
    held = icon;
    set_design_size(drawn_size);
    foundation::get_log() << "make_dirty set_hicon\n";
    make_dirty();
}

void IconElement::paint(gui::RenderTarget& target, gui::Pair offset)
{
    platform::Surface* view = target.view();
    if (view == nullptr || canvas == nullptr)
        return;
    // The part of the icon's rectangle that lies on the target, and where it starts in the
    // canvas: an icon reaching past the target's left or top edge keeps its background aligned.
    const gui::Pair start = gui::point_max(gui::Pair {0, 0}, gui::Pair {0, 0} - offset);
    // With an offset of (-5, 3), start is (5, 0): drawing begins at (0, 3) on the target and the
    // copied width shrinks by 5.
    const gui::Pair at = offset + start;
    const gui::Pair size = drawn_size - start;
    const gui::Clip whole_canvas {0, 0, canvas->width(), canvas->height()};
    gui::blit_rect(*canvas, start.x, start.y, size.x, size.y, *view, at.x, at.y, whole_canvas, gui::CopyOp());

    const platform::HDC dc = canvas->dc();
    const int old_mode = platform::SetBkMode(dc, platform::TRANSPARENT);
    // Zero width and height without DI_DEFAULTSIZE make GDI use the icon's own size. It is drawn
    // at the canvas origin even when part of it is cut off; the copy back skips that part.
    platform::DrawIconEx(dc, 0, 0, held, 0, 0, 0, nullptr, platform::DI_NORMAL);
    platform::SetBkMode(dc, old_mode);

    gui::blit_rect(*view, at.x, at.y, size.x, size.y, *canvas, start.x, start.y, gui::clip_of(target),
        gui::FlagChangedOp());
    foundation::get_log() << "paint\n";
}

std::unique_ptr<gui::Element> create_icon_element()
{
    return std::make_unique<IconElement>();
}

} // namespace home
