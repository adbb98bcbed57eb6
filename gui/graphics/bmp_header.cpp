/*
 * Converts between header fields and the little-endian bytes at the start of a BMP file, and
 * builds the header for RGB565 pixels. parse and bytes use the same fixed offsets, so a field
 * moved in one must move in the other. parse only picks values out; judging them is left to the
 * caller.
 */
#include "gui/graphics/bmp_header.h"

#include "foundation/little_endian.h"

#include <algorithm>

namespace gui {

namespace {

// 72 dots per inch.
constexpr std::int32_t screen_pixels_per_metre = 2834;
constexpr std::uint16_t bmp_type = 0x4D42; // "BM"

} // namespace

BmpHeader BmpHeader::rgb565(int width, int height)
{
    BmpHeader header;
    header.width = width;
    header.height = height;
    header.bits_per_pixel = 16;
    header.compression = bi_bitfields;
    // row_stride reads width and bits_per_pixel, and file_size needs image_size, so the
    // assignments must keep this order.
    header.image_size = header.row_stride() * static_cast<std::uint32_t>(height);
    header.pixel_offset = rgb565_size;
    header.file_size = rgb565_size + header.image_size;
    header.pixels_per_metre = screen_pixels_per_metre;
    header.masks = {0xF800, 0x07E0, 0x001F};
    return header;
}

BmpHeader BmpHeader::parse(std::span<const std::uint8_t> bytes)
{
    // Bytes the input lacks stay zero, so a short input gives zero fields.
    std::array<std::uint8_t, rgb565_size> at {};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), at.size()), at.begin());
    BmpHeader header;
    header.file_size = foundation::read_le32(&at[2]);
    header.pixel_offset = foundation::read_le32(&at[10]);
    header.width = foundation::read_le32_signed(&at[18]);
    header.height = foundation::read_le32_signed(&at[22]);
    header.bits_per_pixel = foundation::read_le16(&at[28]);
    header.compression = foundation::read_le32(&at[30]);
    header.image_size = foundation::read_le32(&at[34]);
    header.pixels_per_metre = foundation::read_le32_signed(&at[38]);
    // The masks lie four bytes apart, straight after the 14-byte file header and the 40-byte info
    // header.
    for (std::size_t i = 0; i < header.masks.size(); ++i)
        header.masks[i] = foundation::read_le32(&at[54 + 4 * i]);
    return header;
}

std::uint32_t BmpHeader::row_stride() const
{
    // Rounds up to whole 32-bit units: 3 pixels of 16 bits are 48 bits, (48 + 31) / 32 is 2, so 8
    // bytes. The 64-bit product cannot overflow.
    const std::uint64_t bits = static_cast<std::uint64_t>(bits_per_pixel) * static_cast<std::uint32_t>(width);
    return static_cast<std::uint32_t>((bits + 31) / 32 * 4);
}

std::array<std::uint8_t, BmpHeader::rgb565_size> BmpHeader::bytes() const
{
    // The offsets not written below, 6 to 9 and 46 to 53, stay zero.
    std::array<std::uint8_t, rgb565_size> out {};
    foundation::write_le16(&out[0], bmp_type);
    foundation::write_le32(&out[2], file_size);
    foundation::write_le32(&out[10], pixel_offset);
    foundation::write_le32(&out[14], info_header_size);
    foundation::write_le32(&out[18], static_cast<std::uint32_t>(width));
    foundation::write_le32(&out[22], static_cast<std::uint32_t>(height));
    foundation::write_le16(&out[26], 1); // planes
    foundation::write_le16(&out[28], bits_per_pixel);
    foundation::write_le32(&out[30], compression);
    foundation::write_le32(&out[34], image_size);
    foundation::write_le32(&out[38], static_cast<std::uint32_t>(pixels_per_metre));
    foundation::write_le32(&out[42], static_cast<std::uint32_t>(pixels_per_metre));
    for (std::size_t i = 0; i < masks.size(); ++i)
        foundation::write_le32(&out[54 + 4 * i], masks[i]);
    return out;
}

} // namespace gui
