#include "gui/graphics/render_surface.h"

#include "gui/graphics/diagnostics.h"

#include <utility>

namespace gui {

namespace {

// One thread draws, so the total needs no lock.
int total_pixels = 0;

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
    total_pixels -= pixels_of(m_view);
}

Pair RenderSurface::size() const
{
    return m_view ? Pair {m_view->width(), m_view->height()} : Pair {};
}

void RenderSurface::drop_surface()
{
    total_pixels -= pixels_of(m_view);
    require_no_clip(m_clip_depth);
    owned.reset();
    m_view = nullptr;
    m_clip_max = {};
}

bool RenderSurface::recreate(Pair size)
{
    if (!owned && size == Pair {})
        return false;
    if (owned && size == this->size())
        return false;
    drop_surface();
    owned = platform::create_memory_surface(size.x, size.y);
    m_view = owned.get();
    m_clip_max = this->size();
    total_pixels += pixels_of(m_view);
    return true;
}

std::unique_ptr<platform::Surface> RenderSurface::release()
{
    total_pixels -= pixels_of(m_view);
    require_no_clip(m_clip_depth);
    m_view = nullptr;
    m_clip_max = {};
    return std::move(owned);
}

void RenderSurface::swap(RenderSurface& other) noexcept
{
    std::swap(m_clip_min, other.m_clip_min);
    std::swap(m_clip_max, other.m_clip_max);
    std::swap(m_clip_depth, other.m_clip_depth);
    std::swap(m_view, other.m_view);
    std::swap(owned, other.owned);
}

void RenderSurface::draw(RenderTarget& target, Pair position, const PixelOp& op) const
{
    if (!m_view || !target.view())
        return;
    blit_rect(*target.view(), position.x, position.y, m_view->width(), m_view->height(), *m_view, 0, 0,
        clip_of(target), op);
}

void RenderSurface::draw_scaled(RenderTarget& target, Pair position, Pair size, const PixelOp& op) const
{
    if (!m_view || !target.view())
        return;
    stretch_blit_rect(*target.view(), position.x, position.y, size.x, size.y, *m_view, 0, 0, m_view->width(),
        m_view->height(), clip_of(target), op);
}

int RenderSurface::pixel_total()
{
    return total_pixels;
}

} // namespace gui
