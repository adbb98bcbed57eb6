/*
 * Computes the size and offset that place an image in a box, keeping its proportions unless the
 * side limit cuts in. An image smaller than the box both ways is centred unscaled.
 */
#include "device/thumbnail_fit.h"

#include "platform/pim/imaging.h"

#include <algorithm>

namespace device {

ThumbnailFit fit_size_keep_aspect(int iw, int ih, int bw, int bh)
{
    if (iw <= 0 || ih <= 0 || bw <= 0 || bh <= 0)
        return {};
    ThumbnailFit fit;
    if (iw < bw && ih < bh)
        return {iw, ih, (bw - iw) / 2, (bh - ih) / 2};
    const double a = static_cast<double>(iw) / ih;
    const double b = static_cast<double>(ih) / iw;
    const double limit = platform::max_thumbnail_side;
    // Provisional size: only its shape decides which side fills the box.
    double w = iw;
    double h = ih;
    if (iw < bw) {
        w = bw;
        h = bw / a;
    } else if (ih < bh) {
        fit.y = (bh - ih) / 2;
        w = bh / b;
        h = bh;
    }
    // If the limit permits, a 400 by 200 image in a 100 by 100 box gets height 100, width 200 and
    // x = -50.
    if (static_cast<long long>(w) > static_cast<long long>(h)) {
        fit.height = bh;
        // Limited while still a double, since converting a value too large for int is undefined.
        fit.width = static_cast<int>(std::min(bh * a, limit));
        fit.x = (bw - fit.width) / 2;
    } else {
        fit.width = bw;
        fit.height = static_cast<int>(std::min(bw * b, limit));
    }
    fit.width = std::min(fit.width, platform::max_thumbnail_side);
    fit.height = std::min(fit.height, platform::max_thumbnail_side);
    return fit;
}

} // namespace device
