/*
 * Gives a render target memory of its own and keeps a running total of the pixels in view. Memory
 * is either in use (owned, with canvas pointing at it) or set aside (kept); empty_keeping_memory
 * moves it one way, recreate the other. The functions that empty canvas subtract its pixels first
 * and treat an open clip scope as fatal, and recreate adds the new pixels last.
 */
#include "gui/graphics/render_surface.h"

#include "gui/graphics/diagnostics.h"

#include <cstring>
#include <utility>

namespace gui {

namespace {

// One thread draws, so the total needs no lock.
int total_pixels = 0;

// Gives 0 without a view, so callers can subtract an empty surface untested.
int pixels_of(const platform::Surface* view)
{
    return view ? view->width() * view->height() : 0;
}

void require_no_clip(unsigned depth)
{
    if (depth != 0)
        diagnostics::fatal("Clip is in effect, cannot resize", "RenderSurface::recreate");
}

} // namespace

RenderSurface::RenderSurface(Pair size)
{
    recreate(size);
}

RenderSurface::~RenderSurface()
{
    // The surface is still alive here; owned is destroyed after this body.
    total_pixels -= pixels_of(canvas);
}

Pair RenderSurface::size() const
{
    return canvas ? Pair {canvas->width(), canvas->height()} : Pair {};
}

void RenderSurface::drop_surface()
{
    total_pixels -= pixels_of(canvas);
    require_no_clip(open_scopes);
    owned.reset();
    canvas = nullptr;
    clip_high = {};
}

bool RenderSurface::recreate(Pair size)
{
    // Comes before the early return, so kept memory is freed even when nothing is owned.
    if (size == Pair {})
        kept.reset();
    if (!owned && size == Pair {})
        return false;
    // An unchanged size leaves the pixels and clip alone, even inside a ClipScope.
    if (owned && size == this->size())
        return false;
    drop_surface();
    if (kept && kept->width() == size.x && kept->height() == size.y) {
        owned = std::move(kept);
        // Reused memory still holds old pixels.
        std::memset(owned->pixels(), 0, static_cast<std::size_t>(owned->pitch()) * owned->height());
    } else {
        kept.reset();
        owned = platform::create_memory_surface(size.x, size.y);
    }
    canvas = owned.get();
    clip_high = this->size();
    total_pixels += pixels_of(canvas);
    return true;
}

void RenderSurface::empty_keeping_memory()
{
    if (!owned)
        return;
    total_pixels -= pixels_of(canvas);
    require_no_clip(open_scopes);
    kept = std::move(owned);
    canvas = nullptr;
    clip_high = {};
}

void RenderSurface::take_memory(RenderSurface& other)
{
    // The size is not compared here; recreate discards kept memory that does not fit.
    if (!owned && !kept)
        kept = std::move(other.kept);
}

std::unique_ptr<platform::Surface> RenderSurface::release()
{
    total_pixels -= pixels_of(canvas);
    require_no_clip(open_scopes);
    canvas = nullptr;
    clip_high = {};
    return std::move(owned);
}

void RenderSurface::swap(RenderSurface& other) noexcept
{
    // The total stays as it is, since the sum over both surfaces does not change.
    std::swap(clip_low, other.clip_low);
    std::swap(clip_high, other.clip_high);
    std::swap(open_scopes, other.open_scopes);
    std::swap(canvas, other.canvas);
    std::swap(owned, other.owned);
    std::swap(kept, other.kept);
}

void RenderSurface::draw(RenderTarget& target, Pair position, const PixelOp& op) const
{
    if (!canvas || !target.view())
        return;
    blit_rect(*target.view(), position.x, position.y, canvas->width(), canvas->height(), *canvas, 0, 0,
        clip_of(target), op);
}

void RenderSurface::draw_scaled(RenderTarget& target, Pair position, Pair size, const PixelOp& op) const
{
    if (!canvas || !target.view())
        return;
    stretch_blit_rect(*target.view(), position.x, position.y, size.x, size.y, *canvas, 0, 0, canvas->width(),
        canvas->height(), clip_of(target), op);
}

int RenderSurface::pixel_total()
{
    return total_pixels;
}

} // namespace gui
