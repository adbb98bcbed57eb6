#include "gui/graphics/text.h"

#include "platform/gdi/surface.h"
#include "platform/never_destroyed.h"

#include <algorithm>
#include <memory>

namespace gui {

namespace {

// The one surface GDI draws text into, kept between calls and only grown.
std::unique_ptr<platform::GdiSurface>& text_surface()
{
    static platform::NeverDestroyed<std::unique_ptr<platform::GdiSurface>> surface;
    return *surface;
}

// A surface at least as large as asked and as every earlier request, so that lines of
// alternating sizes do not make it again and again.
platform::GdiSurface* text_surface_for(Pair size)
{
    auto& surface = text_surface();
    if (surface && surface->width() >= size.x && surface->height() >= size.y)
        return surface.get();
    Pair grown = size;
    if (surface)
        grown = point_max(grown, {surface->width(), surface->height()});
    surface.reset();
    surface = platform::create_gdi_surface(grown.x, grown.y);
    return surface.get();
}

} // namespace

platform::UINT text_flags(HAlign h_align, VAlign v_align, Ellipsis ellipsis)
{
    platform::UINT flags = platform::DT_NOPREFIX | platform::DT_SINGLELINE;
    if (h_align == HAlign::center)
        flags |= platform::DT_CENTER;
    else if (h_align == HAlign::right)
        flags |= platform::DT_RIGHT;
    if (v_align == VAlign::vcenter)
        flags |= platform::DT_VCENTER;
    else if (v_align == VAlign::bottom)
        flags |= platform::DT_BOTTOM;
    if (ellipsis == Ellipsis::on)
        flags |= platform::DT_END_ELLIPSIS | platform::DT_WORD_ELLIPSIS;
    return flags;
}

int draw_text(const Font& font, RenderTarget& target, Colour colour, std::u16string_view text, Pair position,
    Pair size, HAlign h_align, VAlign v_align, Ellipsis ellipsis)
{
    platform::Surface* view = target.view();
    if (!view || text.empty() || size.x <= 0 || size.y <= 0)
        return 0;
    platform::GdiSurface* canvas = text_surface_for(size);
    if (!canvas)
        return 0;

    // The part of the rectangle inside the target, and where it starts in the canvas.
    Pair start;
    Pair at = position;
    Pair visible = size;
    if (at.x < 0) {
        start.x = -at.x;
        visible.x += at.x;
        at.x = 0;
    }
    if (at.y < 0) {
        start.y = -at.y;
        visible.y += at.y;
        at.y = 0;
    }
    visible = point_min(visible, Pair {view->width(), view->height()} - at);
    if (visible.x <= 0 || visible.y <= 0)
        return 0;

    const Clip whole_canvas {0, 0, canvas->width(), canvas->height()};
    blit_rect(*canvas, start.x, start.y, visible.x, visible.y, *view, at.x, at.y, whole_canvas, CopyOp());

    platform::HDC dc = canvas->dc();
    const platform::COLORREF old_colour
        = platform::SetTextColor(dc, platform::RGB(colour.r, colour.g, colour.b));
    platform::HGDIOBJ old_font = platform::SelectObject(dc, font.handle());
    const int old_mode = platform::SetBkMode(dc, platform::TRANSPARENT);
    platform::RECT rect {0, 0, size.x, size.y};
    platform::DrawText(
        dc, text.data(), static_cast<int>(text.size()), &rect, text_flags(h_align, v_align, ellipsis));
    platform::SetBkMode(dc, old_mode);
    if (old_font)
        platform::SelectObject(dc, old_font);
    platform::SetTextColor(dc, old_colour);

    blit_rect(
        *view, at.x, at.y, visible.x, visible.y, *canvas, start.x, start.y, clip_of(target), FlagChangedOp());
    return 0;
}

Pair text_surface_size()
{
    const auto& surface = text_surface();
    return surface ? Pair {surface->width(), surface->height()} : Pair {};
}

} // namespace gui
