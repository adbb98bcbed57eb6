#include "gui/graphics/text.h"

#include "platform/gdi/surface.h"
#include "platform/never_destroyed.h"

#include <algorithm>
#include <memory>

namespace gui {

namespace {

// The one surface GDI draws text into, kept between calls and only grown, with the state of
// its device context. The context belongs to text drawing alone, so its colour, font and
// background mode stay from one line to the next and are set only when a line needs others.
struct TextCanvas {
    std::unique_ptr<platform::GdiSurface> surface;
    // The font a fresh context holds, known from the first font selected; null before.
    platform::HGDIOBJ first_font = nullptr;
    // The font selected now; null while the context holds its first font.
    platform::HGDIOBJ font = nullptr;
    platform::COLORREF colour = 0;
    bool colour_set = false;

    void adopt(std::unique_ptr<platform::GdiSurface> made)
    {
        surface = std::move(made);
        colour_set = false;
        first_font = font = nullptr;
        if (surface)
            platform::SetBkMode(surface->dc(), platform::TRANSPARENT);
    }

    // A line whose font was never made, or whose font GDI refuses, draws with the context's
    // first font, as it would in a fresh context.
    void use(platform::HFONT wanted, platform::COLORREF wanted_colour)
    {
        platform::HDC dc = surface->dc();
        if (!colour_set || colour != wanted_colour) {
            platform::SetTextColor(dc, wanted_colour);
            colour = wanted_colour;
            colour_set = true;
        }
        const platform::HGDIOBJ next = wanted != nullptr ? wanted : first_font;
        if (next == font)
            return;
        const platform::HGDIOBJ previous = platform::SelectObject(dc, next);
        if (previous == nullptr) {
            if (font != nullptr)
                platform::SelectObject(dc, first_font);
            font = first_font;
            return;
        }
        if (font == nullptr)
            first_font = previous;
        font = next;
    }
};

TextCanvas& text_canvas()
{
    static platform::NeverDestroyed<TextCanvas> canvas;
    return *canvas;
}

// A surface at least as large as asked and as every earlier request, so that lines of
// alternating sizes do not make it again and again.
TextCanvas* text_canvas_for(Pair size)
{
    TextCanvas& canvas = text_canvas();
    auto& surface = canvas.surface;
    if (surface && surface->width() >= size.x && surface->height() >= size.y)
        return &canvas;
    Pair grown = size;
    if (surface)
        grown = point_max(grown, {surface->width(), surface->height()});
    surface.reset();
    canvas.adopt(platform::create_gdi_surface(grown.x, grown.y));
    return surface ? &canvas : nullptr;
}

} // namespace

platform::UINT text_flags(HAlign h_align, VAlign v_align, Ellipsis ellipsis)
{
    // DT_VCENTER and DT_BOTTOM work only with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand as
    // a plain character. Justify adds no flag, so it comes out left-aligned.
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

int draw_text(const Font& font, RenderTarget& target, Colour colour, std::u16string_view characters,
    Pair position, Pair size, HAlign h_align, VAlign v_align, Ellipsis ellipsis)
{
    platform::LineHint unkept;
    return draw_text(font, target, colour, characters, position, size, h_align, v_align, ellipsis, unkept);
}

int draw_text(const Font& font, RenderTarget& target, Colour colour, std::u16string_view characters,
    Pair position, Pair size, HAlign h_align, VAlign v_align, Ellipsis ellipsis, platform::LineHint& hint)
{
    platform::Surface* view = target.view();
    if (!view || characters.empty() || size.x <= 0 || size.y <= 0)
        return 0;
    TextCanvas* text = text_canvas_for(size);
    if (!text)
        return 0;
    platform::GdiSurface* canvas = text->surface.get();

    // The part of the rectangle inside the target and its clip: only pixels inside the clip come
    // back, and text over one pixel reads that pixel alone, so the canvas needs the background
    // only there. Worked out in plain ints, which stay in registers.
    const Pair clip_lo = target.clip_min(), clip_hi = target.clip_max();
    const int left = std::max({position.x, 0, clip_lo.x});
    const int top = std::max({position.y, 0, clip_lo.y});
    const int right = std::min({position.x + size.x, view->width(), clip_hi.x});
    const int bottom = std::min({position.y + size.y, view->height(), clip_hi.y});
    if (left >= right || top >= bottom)
        return 0;
    text->use(font.handle(), platform::RGB(colour.r, colour.g, colour.b));
    platform::RECT rect {0, 0, size.x, size.y};
    const platform::UINT flags = text_flags(h_align, v_align, ellipsis);
    const auto count = static_cast<int>(characters.size());
    // Most lines blend straight into the target, flagged as the copy back would flag them.
    const platform::RECT area {left - position.x, top - position.y, right - position.x, bottom - position.y};
    if (platform::draw_text_onto(canvas->dc(), characters.data(), count, rect, flags, area, *view,
            {position.x, position.y}, text_flag, &hint))
        return 0;
    // Only the pixels the line inks can change: the rest need neither the copy in nor the
    // copy back. The line is laid out once, for its ink and its drawing.
    // Where the part starts in the canvas, where in the target, and its size.
    Pair start {left - position.x, top - position.y};
    Pair at {left, top};
    Pair visible {right - left, bottom - top};
    bool drawn = false;
    auto copy_in = [&](platform::RECT& ink) {
        const Pair ink_lo = point_max(start, {ink.left, ink.top});
        const Pair ink_hi = point_min(start + visible, {ink.right, ink.bottom});
        if (ink_lo.x >= ink_hi.x || ink_lo.y >= ink_hi.y)
            return false;
        at = at + ink_lo - start;
        start = ink_lo;
        visible = ink_hi - ink_lo;
        const Clip whole_canvas {0, 0, canvas->width(), canvas->height()};
        blit_rect(*canvas, start.x, start.y, visible.x, visible.y, *view, at.x, at.y, whole_canvas, CopyOp());
        // Only what comes back needs drawing.
        ink = {start.x, start.y, start.x + visible.x, start.y + visible.y};
        drawn = true;
        return true;
    };
    platform::draw_text_with_ink(
        canvas->dc(), characters.data(), count, &rect, flags, platform::InkReady(copy_in), &hint);
    if (drawn)
        blit_rect(*view, at.x, at.y, visible.x, visible.y, *canvas, start.x, start.y, clip_of(target),
            FlagChangedOp());
    return 0;
}

Pair text_surface_size()
{
    const auto& surface = text_canvas().surface;
    return surface ? Pair {surface->width(), surface->height()} : Pair {};
}

} // namespace gui
