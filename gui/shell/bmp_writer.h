#pragma once

// 16-bit bit-field bitmaps of whole surfaces, rows bottom-up, as the screen recorder stores
// its frames.

#include "foundation/stream.h"
#include "platform/gdi/surface.h"

#include <array>
#include <cstdint>

namespace gui {

class BmpHeader {
public:
    static constexpr std::uint32_t header_size = 70;

    BmpHeader(int width, int height);

    // Bytes from one stored row to the next: two bytes a pixel, rounded up to 4.
    std::uint32_t row_stride() const { return stride; }
    std::uint32_t image_size() const { return stride * static_cast<std::uint32_t>(rows); }
    std::uint32_t file_size() const { return header_size + image_size(); }
    const std::array<std::uint8_t, header_size>& bytes() const { return header; }

private:
    void put16(std::size_t at, std::uint16_t value);
    void put32(std::size_t at, std::uint32_t value);

    std::array<std::uint8_t, header_size> header {};
    std::uint32_t stride = 0;
    int rows = 0;
};

// True when the header, every row and its padding were written in full.
bool write_bmp(const platform::Surface& surface, foundation::Writer& out);

} // namespace gui
