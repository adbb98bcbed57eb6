/*
 * Converts bitmap file headers between a struct and 70 little-endian bytes, and fills in the
 * struct for an RGB565 image. parse and bytes use the same fixed offsets; parse validates nothing,
 * so its caller has to judge the type, sizes and format.
 */
#include "platform/gdi/bmp_header.h"

#include "platform/little_endian.h"

#include <algorithm>

namespace platform {

namespace {

// 72 dots per inch.
constexpr std::int32_t screen_pixels_per_metre = 2834;

} // namespace

BmpHeader BmpHeader::rgb565(int width, int height)
{
    BmpHeader header;
    header.type = bm_type;
    header.info_size = info_header_size;
    header.width = width;
    header.height = height;
    header.bits_per_pixel = 16;
    header.compression = bi_bitfields;
    // row_stride reads width and bits_per_pixel, so both are set first. A 3 x 2 image has 8-byte
    // rows, 16 bytes of pixels and a file size of 86.
    header.image_size = header.row_stride() * static_cast<std::uint32_t>(height);
    header.pixel_offset = rgb565_size;
    header.file_size = rgb565_size + header.image_size;
    header.pixels_per_metre = screen_pixels_per_metre;
    header.masks = rgb565_masks;
    return header;
}

BmpHeader BmpHeader::parse(std::span<const std::uint8_t> bytes)
{
    // Short input is padded with zeros here, so the fixed offsets below stay within the array.
    std::array<std::uint8_t, rgb565_size> at {};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), at.size()), at.begin());
    BmpHeader header;
    header.type = read_le16(&at[0]);
    header.file_size = read_le32(&at[2]);
    header.pixel_offset = read_le32(&at[10]);
    header.info_size = read_le32(&at[14]);
    header.width = read_le32_signed(&at[18]);
    header.height = read_le32_signed(&at[22]);
    header.bits_per_pixel = read_le16(&at[28]);
    header.compression = read_le32(&at[30]);
    header.image_size = read_le32(&at[34]);
    header.pixels_per_metre = read_le32_signed(&at[38]);
    // The masks follow the 54 bytes of headers. They mean something only with bi_bitfields; in
    // other files these bytes can be palette or pixels.
    for (std::size_t i = 0; i < header.masks.size(); ++i)
        header.masks[i] = read_le32(&at[54 + 4 * i]);
    return header;
}

std::uint32_t BmpHeader::row_stride() const
{
    // Rounds up to whole 32-bit words, in 64 bits so the product cannot overflow. Width 5 at 24
    // bits is 120 bits, hence 4 words or 16 bytes.
    const std::uint64_t bits = static_cast<std::uint64_t>(bits_per_pixel) * static_cast<std::uint32_t>(width);
    return static_cast<std::uint32_t>((bits + 31) / 32 * 4);
}

std::array<std::uint8_t, BmpHeader::rgb565_size> BmpHeader::bytes() const
{
    // Bytes not written below, such as the reserved words, the colour counts and the final word,
    // stay zero.
    std::array<std::uint8_t, rgb565_size> out {};
    write_le16(&out[0], type);
    write_le32(&out[2], file_size);
    write_le32(&out[10], pixel_offset);
    write_le32(&out[14], info_size);
    write_le32(&out[18], static_cast<std::uint32_t>(width));
    write_le32(&out[22], static_cast<std::uint32_t>(height));
    write_le16(&out[26], 1); // planes
    write_le16(&out[28], bits_per_pixel);
    write_le32(&out[30], compression);
    write_le32(&out[34], image_size);
    write_le32(&out[38], static_cast<std::uint32_t>(pixels_per_metre));
    // One value serves both the horizontal and the vertical resolution; parse reads back only the
    // horizontal one.
    write_le32(&out[42], static_cast<std::uint32_t>(pixels_per_metre));
    for (std::size_t i = 0; i < masks.size(); ++i)
        write_le32(&out[54 + 4 * i], masks[i]);
    return out;
}

} // namespace platform
