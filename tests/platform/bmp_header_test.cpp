/*
 * Checks the header of 16-bit bitmaps in three ways: the sizes worked out from width and height,
 * the bytes written, and what parsing gives back, also from a cut-off header.
 */
#include "platform/gdi/bmp_header.h"

#include "platform/little_endian.h"

#include <gtest/gtest.h>

using platform::BmpHeader;

TEST(BmpHeader, rgb565_sizes_follow_the_padded_row_stride)
{
    // Rows are padded to four bytes: 175 pixels take 350 bytes and become 352. Times 220 rows that
    // is 77440, and 70 header bytes make 77510.
    struct Case {
        int width, height;
        std::uint32_t stride, image, file;
    } cases[] = {{176, 220, 352, 77440, 77510}, {175, 220, 352, 77440, 77510}, {1, 1, 4, 4, 74}};
    for (const auto& c : cases) {
        const auto header = BmpHeader::rgb565(c.width, c.height);
        EXPECT_EQ(header.row_stride(), c.stride) << c.width;
        EXPECT_EQ(header.image_size, c.image) << c.width;
        EXPECT_EQ(header.file_size, c.file) << c.width;
    }
}

TEST(BmpHeader, rgb565_bytes_are_the_bit_field_layout_rows_bottom_up)
{
    const auto bytes = BmpHeader::rgb565(175, 220).bytes();
    // The pixel offset 70 is 14 bytes of file header, 40 of info header and four masks of 4 bytes.
    struct Field {
        std::size_t at;
        int size;
        std::uint32_t value;
    } fields[] = {{0, 2, 0x4D42}, {2, 4, 77510}, {6, 4, 0}, {10, 4, 70}, {14, 4, 40}, {18, 4, 175},
        {22, 4, 220}, {26, 2, 1}, {28, 2, 16}, {30, 4, 3}, {34, 4, 77440}, {38, 4, 2834}, {42, 4, 2834},
        {46, 4, 0}, {50, 4, 0}, {54, 4, 0xF800}, {58, 4, 0x07E0}, {62, 4, 0x001F}, {66, 4, 0}};
    for (const auto& f : fields) {
        const std::uint32_t value
            = f.size == 2 ? platform::read_le16(&bytes[f.at]) : platform::read_le32(&bytes[f.at]);
        EXPECT_EQ(value, f.value) << "at " << f.at;
    }
}

TEST(BmpHeader, parse_reads_what_was_written_and_missing_bytes_as_zero)
{
    // The negative height must keep its sign; three pixels take 6 bytes, padded to 8.
    const auto bytes = BmpHeader::rgb565(3, -2).bytes();
    const auto whole = BmpHeader::parse(bytes);
    EXPECT_EQ(whole.width, 3);
    EXPECT_EQ(whole.height, -2);
    EXPECT_EQ(whole.bits_per_pixel, 16);
    EXPECT_EQ(whole.pixel_offset, 70u);
    EXPECT_EQ(whole.row_stride(), 8u);
    EXPECT_EQ(whole.masks[1], 0x07E0u);

    // The pixel offset lies within the file header and survives, while width and depth come later
    // and read as zero.
    const auto file_header_only = BmpHeader::parse(std::span(bytes).first(BmpHeader::file_header_size));
    EXPECT_EQ(file_header_only.pixel_offset, 70u);
    EXPECT_EQ(file_header_only.width, 0);
    EXPECT_EQ(file_header_only.bits_per_pixel, 0);
}
