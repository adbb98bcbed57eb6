/*
 * Builds Frame values whose pixels hold exactly width times height entries, either copied from a
 * surface with padded rows or filled with zero.
 */
#include "platform/display/frame.h"

#include <cstring>

namespace platform {

Frame Frame::from_rows(const std::uint16_t* first, int pitch_bytes, int width, int height)
{
    Frame frame;
    if (!first || width <= 0 || height <= 0)
        return frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<std::size_t>(width) * height);
    const auto* row = reinterpret_cast<const unsigned char*>(first);
    // The pitch counts bytes, hence the byte pointer: with width 3 and pitch 8, 6 bytes are copied
    // and 2 skipped.
    for (int y = 0; y < height; ++y, row += pitch_bytes)
        std::memcpy(
            frame.pixels.data() + static_cast<std::size_t>(y) * width, row, width * sizeof(std::uint16_t));
    return frame;
}

Frame Frame::black(int width, int height)
{
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return frame;
}

} // namespace platform
