#pragma once

// Shrinks or grows an RGB565 picture to a thumbnail: each destination pixel is the average of
// the source pixels it covers (at least one), so that a photo made small keeps its colours
// instead of a sampled few. Each channel's average is truncated.

#include "platform/display/frame.h"

namespace platform {

Frame box_filtered(const Frame& source, int width, int height);

} // namespace platform
