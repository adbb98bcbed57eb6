#pragma once

// The headers of a ".bmp" file: the 14-byte file header, the 40-byte information header and,
// in 16-bit bit-field files, the three colour masks. Every value is little-endian.

#include <array>
#include <cstdint>
#include <span>

namespace platform {

struct BmpHeader {
    static constexpr std::uint32_t file_header_size = 14;
    static constexpr std::uint32_t info_header_size = 40;
    // Both headers: all that a reader of the pixels needs.
    static constexpr std::uint32_t headers_size = file_header_size + info_header_size;
    // Both headers, the three masks and a zero word: the header of an RGB565 file.
    static constexpr std::uint32_t rgb565_size = 70;
    static constexpr std::uint16_t bm_type = 0x4D42; // "BM"
    static constexpr std::uint32_t bi_rgb = 0;
    static constexpr std::uint32_t bi_bitfields = 3;
    static constexpr std::array<std::uint32_t, 3> rgb565_masks {0xF800, 0x07E0, 0x001F};

    std::uint16_t type = 0;
    std::uint32_t file_size = 0;
    std::uint32_t pixel_offset = 0;
    // The size of the information header: 40, or more in its later versions.
    std::uint32_t info_size = 0;
    std::int32_t width = 0;
    // Negative for rows stored top to bottom.
    std::int32_t height = 0;
    std::uint16_t bits_per_pixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t image_size = 0;
    std::int32_t pixels_per_metre = 0;
    std::array<std::uint32_t, 3> masks {};

    // A 16-bit bit-field bitmap of width x height with RGB565 masks, rows stored bottom-up.
    static BmpHeader rgb565(int width, int height);
    // The headers at the start of a file; what lies beyond the bytes given reads as zero.
    static BmpHeader parse(std::span<const std::uint8_t> bytes);

    // Bytes from one stored row to the next: rows are padded to 4 bytes.
    std::uint32_t row_stride() const;
    std::array<std::uint8_t, rgb565_size> bytes() const;
};

} // namespace platform
