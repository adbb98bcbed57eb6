#pragma once

// Pictures: cheap values that name a rectangle of a shared bitmap and draw it with a fixed
// border at each end of both axes and a tiled middle.

#include "gui/graphics/pair.h"
#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_target.h"
#include "platform/gdi/surface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gui {

// Per axis, four source coordinates x0 <= x1 <= x2 <= x3 in units of 1/2^shift pixel:
// [x0, x1) is the start border, [x1, x2) the middle that is tiled, [x2, x3) the end border.
struct GrowParts {
    Pair origin; // x0
    Pair border_min; // x1
    Pair size; // x2
    Pair border_max; // x3
    int shift = 0;
};

// The shared bitmap of pictures: a surface and the name it was loaded under.
class PictureRep {
public:
    PictureRep(std::u16string name, std::unique_ptr<platform::Surface> surface);

    Pair size() const;
    const std::u16string& name() const { return loaded_name; }
    platform::Surface* surface() const { return owned_surface.get(); }

    void draw(
        RenderTarget& target, Pair position, Pair size, const PixelOp& op, const GrowParts& parts) const;
    // Keeps only the red bits and the text flag of every pixel that is not the key. Every
    // picture sharing the bitmap changes.
    void make_disabled();

private:
    std::u16string loaded_name;
    std::unique_ptr<platform::Surface> owned_surface;
};

class Picture {
public:
    // A share of the 1 x 1 empty bitmap, all pairs (0,0); it draws nothing.
    Picture();

    // Takes the surface; the picture covers the whole bitmap. A null surface gives the default.
    static Picture from_surface(std::unique_ptr<platform::Surface> surface, std::u16string name = {});
    // The parts of the bitmap that `bitmap` shares, kept inside it and in order on each axis.
    static Picture from_parts(Pair origin, Pair border_min, Pair size, Pair border_max, const Picture& bitmap,
        int shift, std::uint8_t flag);

    // The four pairs, the shared bitmap and the shift; the flag is not compared.
    bool equals(const Picture& other) const;

    // Draws into the rectangle (position, size) of the target, clipped by its clip.
    void draw(RenderTarget& target, Pair position, Pair size, const PixelOp& op) const;
    // The same for a plain copy, with no call through the operation's table.
    void draw(RenderTarget& target, Pair position, Pair size, const CopyOp& op) const;

    Pair origin() const { return grow_parts.origin; }
    Pair border_min() const { return grow_parts.border_min; }
    Pair size() const { return grow_parts.size; }
    Pair border_max() const { return grow_parts.border_max; }
    int shift() const { return grow_parts.shift; }
    std::uint8_t flag() const { return flag_byte; }
    const GrowParts& parts() const { return grow_parts; }

    // The whole bitmap's size in pixels.
    Pair bitmap_size() const { return shared_bitmap->size(); }
    const PictureRep& rep() const { return *shared_bitmap; }
    PictureRep& rep() { return *shared_bitmap; }
    // True for a share of the process-wide empty bitmap.
    bool is_empty() const;

private:
    // The split of both axes for the last size and clip the picture was drawn at. The split
    // depends on the position only through the pixels the clip cuts off at each end, so a
    // picture drawn again at the same size and cut reuses it wherever it lies.
    struct KeptSplit {
        bool valid = false;
        bool empty = false;
        Pair size;
        Pair cut;
        Pair excess;
        GrowRuns x;
        GrowRuns y;
    };

    explicit Picture(std::shared_ptr<PictureRep> rep);
    template<typename Op>
    void draw_through(RenderTarget& target, Pair position, Pair size, const Op& op) const;

    GrowParts grow_parts;
    std::shared_ptr<PictureRep> shared_bitmap;
    std::uint8_t flag_byte = 0;
    // Pictures are drawn by the UI thread alone; a copy keeps the split with the parts it fits.
    mutable KeptSplit kept_split;
};

} // namespace gui
