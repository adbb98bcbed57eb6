#pragma once

#include "gui/graphics/picture.h"
#include "gui/graphics/pixel_ops.h"

namespace gui {

// Mixes source and destination by a mask picture read at the source coordinates: the blue
// channel m of the mask pixel gives m/31 of the source. Mask pixels outside the mask's
// bitmap count as 0, so the destination shows.
class MaskOp final : public PixelOpBase<MaskOp> {
public:
    explicit MaskOp(const Picture& mask);
    MaskOp(const MaskOp&) = default;

    // The owner may point the op at another surface of the same picture.
    void set_surface(const platform::Surface* surface) { mask_surface = surface; }
    const Picture& mask() const { return mask_picture; }

    std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int x, int y) const
    {
        if (!mask_surface || x < 0 || y < 0 || x >= mask_surface->width() || y >= mask_surface->height())
            return d;
        return mix(d, s, mask_surface->row(y)[x] & 0x1F);
    }

    // Every channel c becomes ((32 - m) * d.c + m * s.c) / 32, rounded down, which is the mix of
    // the channels widened to 8 bits; m = 0 gives d exactly, and m = 31 is taken as s.
    static std::uint16_t mix(std::uint16_t d, std::uint16_t s, int m)
    {
        if (m == 31)
            return s;
        const int n = 32 - m;
        const int r = (n * (d >> 11) + m * (s >> 11)) >> 5;
        const int g = (n * ((d >> 5) & 0x3F) + m * ((s >> 5) & 0x3F)) >> 5;
        const int b = (n * (d & 0x1F) + m * (s & 0x1F)) >> 5;
        return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
    }

    // One mask row serves the whole run; only its part inside the mask is mixed.
    void span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* src, int src_x,
        int src_y) const override;

private:
    struct MixSpan {
        [[gnu::always_inline]] static void run(
            std::uint16_t* dst, std::ptrdiff_t count, const std::uint16_t* src, const std::uint16_t* mask)
        {
            for (std::ptrdiff_t i = 0; i < count; ++i)
                dst[i] = mix(dst[i], src[i], mask[i] & 0x1F);
        }
    };

    Picture mask_picture;
    const platform::Surface* mask_surface = nullptr;
};

} // namespace gui
