/*
 * Mixes a run of source pixels into the destination by the mask row at src_y, after cutting the
 * run to the columns the mask covers.
 */
#include "gui/graphics/mask_op.h"

#include <algorithm>

namespace gui {

MaskOp::MaskOp(const Picture& mask)
    : mask_picture(mask)
    , mask_surface(mask.rep().surface())
{
}

void MaskOp::span(
    std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* src, int src_x, int src_y) const
{
    if (!mask_surface || src_y < 0 || src_y >= mask_surface->height())
        return;
    // With src_x at -3 the first three pixels have no mask column and keep their destination
    // value.
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, -static_cast<std::ptrdiff_t>(src_x));
    const std::ptrdiff_t last
        = std::min<std::ptrdiff_t>(dst_end - dst, static_cast<std::ptrdiff_t>(mask_surface->width()) - src_x);
    if (first < last)
        run_pixel_loop<MixSpan>(
            dst + first, last - first, src + first, mask_surface->row(src_y) + src_x + first);
}

} // namespace gui
