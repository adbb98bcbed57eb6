#pragma once

// A clip rectangle over a pixel surface through which every draw goes, the scoped narrowing of
// that clip, and the three raw rectangle operations that run a pixel operation row by row.

#include "gui/graphics/pair.h"
#include "gui/graphics/pixel_ops.h"
#include "platform/gdi/surface.h"

namespace gui {

class RenderTarget {
public:
    // An empty target: no view, clip (0,0)-(0,0).
    RenderTarget() = default;
    RenderTarget(platform::Surface* view, Pair clip_min, Pair clip_max);
    // A view over a surface it does not own, clipped to the whole surface.
    explicit RenderTarget(platform::Surface& surface);
    virtual ~RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    platform::Surface* view() const { return canvas; }
    // The clip is the half-open rectangle from clip_min to clip_max.
    Pair clip_min() const { return clip_low; }
    Pair clip_max() const { return clip_high; }
    unsigned clip_depth() const { return open_scopes; }

    // Keeps the clip inside the view; a clip without area collapses to its minimum.
    void set_clip(Pair min, Pair max);

    void fill(Pair position, Pair size, const FillOp& op);

protected:
    Pair clip_low;
    Pair clip_high;
    unsigned open_scopes = 0;
    platform::Surface* canvas = nullptr;

private:
    friend class ClipScope;
};

// Narrows the clip of a target to a rectangle for the life of the scope. Scopes nest strictly.
class ClipScope {
public:
    ClipScope(RenderTarget& clipped, Pair position, Pair size);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    Pair saved_min;
    Pair saved_max;
    RenderTarget* target = nullptr;
};

// A clip rectangle of four ints, the first pixel inside and the first one past on each axis.
struct Clip {
    int min_x = 0;
    int min_y = 0;
    int max_x = 0;
    int max_y = 0;
};

inline Clip clip_of(const RenderTarget& target)
{
    return {target.clip_min().x, target.clip_min().y, target.clip_max().x, target.clip_max().y};
}

void fill_rect(platform::Surface& surface, int x, int y, int w, int h, Clip clip, const FillOp& op);

void blit_rect(platform::Surface& destination, int dst_x, int dst_y, int w, int h,
    const platform::Surface& source, int src_x, int src_y, Clip clip, const PixelOp& op);

void stretch_blit_rect(platform::Surface& destination, int dst_x, int dst_y, int dst_w, int dst_h,
    const platform::Surface& source, int src_x, int src_y, int src_w, int src_h, Clip clip,
    const PixelOp& op);

// Whether the pixel memory of two surfaces shares any byte. Every picture drawn asks it.
inline bool surfaces_overlap(const platform::Surface& a, const platform::Surface& b)
{
    const auto begin
        = [](const platform::Surface& s) { return reinterpret_cast<std::uintptr_t>(s.pixels()); };
    const auto end = [&](const platform::Surface& s) {
        return begin(s) + static_cast<std::uintptr_t>(s.pitch()) * static_cast<std::uintptr_t>(s.height());
    };
    return begin(a) < end(b) && begin(b) < end(a);
}

} // namespace gui
