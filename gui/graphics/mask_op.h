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
    void set_surface(const platform::Surface* surface) { m_surface = surface; }
    const Picture& mask() const { return m_mask; }

    std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int x, int y) const
    {
        if (!m_surface || x < 0 || y < 0 || x >= m_surface->width() || y >= m_surface->height())
            return d;
        return mix(d, s, m_surface->row(y)[x] & 0x1F);
    }

    static std::uint16_t mix(std::uint16_t d, std::uint16_t s, int m)
    {
        if (m == 0)
            return d;
        if (m == 31)
            return s;
        const int dr = (d >> 11) << 3, dg = ((d >> 5) & 0x3F) << 2, db = (d & 0x1F) << 3;
        const int sr = (s >> 11) << 3, sg = ((s >> 5) & 0x3F) << 2, sb = (s & 0x1F) << 3;
        const int r = (32 * dr + m * (sr - dr)) >> 8;
        const int g = (32 * dg + m * (sg - dg)) >> 7;
        const int b = (32 * db + m * (sb - db)) >> 8;
        return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
    }

private:
    Picture m_mask;
    const platform::Surface* m_surface = nullptr;
};

} // namespace gui
