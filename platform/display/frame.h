#pragma once

// A copy of one presented screen: RGB565 pixels, rows top-down and packed.

#include <cstdint>
#include <vector>

namespace platform {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint16_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    // Copies a surface whose rows are pitch bytes apart.
    static Frame from_rows(const std::uint16_t* first, int pitch_bytes, int width, int height);
    // The same into this frame, in the room it has.
    void assign_rows(const std::uint16_t* first, int pitch_bytes, int width, int height);
    static Frame black(int width, int height);
};

} // namespace platform
