#pragma once

#include "gui/graphics/render_target.h"

#include <memory>

namespace gui {

// A render target that owns its memory surface and can be given a new size.
class RenderSurface final : public RenderTarget {
public:
    RenderSurface() = default;
    explicit RenderSurface(Pair size);
    ~RenderSurface() override;
    // Moving exchanges, like swap.
    RenderSurface(RenderSurface&& other) noexcept { swap(other); }
    RenderSurface& operator=(RenderSurface&& other) noexcept
    {
        swap(other);
        return *this;
    }

    // The view's size, (0,0) without one.
    Pair size() const;

    // True when it made a new surface, false when nothing had to change. The old pixels are
    // lost: the new ones are zero. A size of (0,0) frees the surface and any memory kept.
    // Fatal while a ClipScope is open on it.
    bool recreate(Pair size);
    // Leaves the surface empty, as a size of (0,0) does, but keeps its memory for the next
    // recreate of the same size (a transition's surfaces between two transitions).
    void empty_keeping_memory();
    // Takes the memory another surface kept, when this one has no memory of its own.
    void take_memory(RenderSurface& other);
    // Hands the owned surface to the caller and leaves this one empty.
    std::unique_ptr<platform::Surface> release();
    void swap(RenderSurface& other) noexcept;

    // The whole surface at a position of the target, through the op, clipped by its clip.
    void draw(RenderTarget& target, Pair position, const PixelOp& op) const;
    // The whole surface scaled to a size at a position of the target.
    void draw_scaled(RenderTarget& target, Pair position, Pair size, const PixelOp& op) const;

    // The sum of the pixels of the views of all live render surfaces.
    static int pixel_total();

private:
    void drop_surface();

    std::unique_ptr<platform::Surface> owned;
    std::unique_ptr<platform::Surface> kept;
};

} // namespace gui
