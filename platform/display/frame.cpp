#include "platform/display/frame.h"

#include <cstring>

namespace platform {

Frame Frame::from_rows(const std::uint16_t* first, int pitch_bytes, int width, int height)
{
    Frame frame;
    frame.assign_rows(first, pitch_bytes, width, height);
    return frame;
}

void Frame::assign_rows(const std::uint16_t* first, int pitch_bytes, int new_width, int new_height)
{
    if (!first || new_width <= 0 || new_height <= 0) {
        *this = Frame {};
        return;
    }
    width = new_width;
    height = new_height;
    pixels.resize(static_cast<std::size_t>(width) * height);
    const auto* row = reinterpret_cast<const unsigned char*>(first);
    for (int y = 0; y < height; ++y, row += pitch_bytes)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width, row, width * sizeof(std::uint16_t));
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
