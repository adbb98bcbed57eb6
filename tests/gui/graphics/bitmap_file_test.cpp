/*
 * Checks that 16-bit bitmap files become surfaces and pictures with their rows in the right order,
 * and that headers which make no sense are refused. bmp builds a file in memory, and tests then
 * damage it by overwriting a header field with put32 or by cutting bytes off the end. read_bmp16
 * takes such bytes directly or through a reader, while load_565 finds a file by its device path,
 * for which the LoadPicture tests first write one below a temporary root. pixels_of flattens a
 * surface from the top row down, so a result compares with a plain list.
 */
#include "gui/graphics/bitmap_file.h"

#include "foundation/memory_reader.h"
#include "foundation/shared_buffer.h"
#include "support/temp_device_root.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

using namespace gui;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes with the value, lowest byte first: 0xF800 becomes 00 F8 00 00. The four
// bytes must already exist, as the vector is not grown.
void put32(Bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A bitmap file as a painting program writes it: headers, an optional gap (bit-field masks,
// a colour table), then rows in file order, each padded to 4 bytes.
Bytes bmp(
    int width, int height, const std::vector<std::uint16_t>& pixels, int bits = 16, std::uint32_t gap = 0)
{
    // Rows are laid out for 16 bits a pixel whatever the bits argument says, so a file of another
    // depth differs just in its header. A width of 3 gives (48 + 31) / 32 * 4 = 8 bytes: 6 of
    // pixels and 2 of padding.
    const std::size_t stride = ((16 * static_cast<std::size_t>(width) + 31) / 32) * 4;
    Bytes out(54 + gap, 0);
    out[0] = 'B';
    out[1] = 'M';
    // The pixels start after the 14-byte file header, the 40-byte info header and the gap.
    put32(out, 10, 54 + gap);
    put32(out, 14, 40);
    put32(out, 18, static_cast<std::uint32_t>(width));
    put32(out, 22, static_cast<std::uint32_t>(height));
    out[26] = 1;
    out[28] = static_cast<std::uint8_t>(bits);
    // Three masks need 12 bytes; compression 3 says that they are there, here for red, green and
    // blue in 5, 6 and 5 bits.
    if (gap >= 12) {
        put32(out, 30, 3);
        put32(out, 54, 0xF800);
        put32(out, 58, 0x07E0);
        put32(out, 62, 0x001F);
    }
    // The sign of the height just states the row order, so it goes into the header but does not
    // change how the rows are written.
    const int rows = std::abs(height);
    for (int k = 0; k < rows; ++k) {
        // The padding is not zero, so a reader that took it for pixels would give 0xEEEE.
        Bytes row(stride, 0xEE);
        for (int x = 0; x < width; ++x) {
            const std::uint16_t p = pixels[static_cast<std::size_t>(k * width + x)];
            row[2 * x] = static_cast<std::uint8_t>(p);
            row[2 * x + 1] = static_cast<std::uint8_t>(p >> 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    // Known once the rows are in. A test that cuts the file afterwards leaves this size larger
    // than what remains.
    put32(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

std::vector<std::uint16_t> pixels_of(const platform::Surface& surface)
{
    std::vector<std::uint16_t> out;
    for (int y = 0; y < surface.height(); ++y)
        out.insert(out.end(), surface.row(y), surface.row(y) + surface.width());
    return out;
}

// Two rows of three, in file order: 1 2 3, then 4 5 6.
const std::vector<std::uint16_t> file_rows {1, 2, 3, 4, 5, 6};

} // namespace

TEST(BitmapFile, bottom_up_rows_are_turned_and_top_down_rows_kept)
{
    auto bottom_up = read_bmp16(bmp(3, 2, file_rows));
    ASSERT_TRUE(bottom_up);
    EXPECT_EQ(bottom_up->width(), 3);
    // A positive height means that the first row in the file is the lowest, so 4 5 6 comes out on
    // top.
    EXPECT_EQ(pixels_of(*bottom_up), (std::vector<std::uint16_t> {4, 5, 6, 1, 2, 3}));
    auto top_down = read_bmp16(bmp(3, -2, file_rows));
    ASSERT_TRUE(top_down);
    EXPECT_EQ(pixels_of(*top_down), file_rows);
}

TEST(BitmapFile, pixels_start_at_the_offset_after_masks)
{
    // The gap of 12 moves the pixels from byte 54 to 66; reading at 54 would return the masks as
    // pixels.
    auto surface = read_bmp16(bmp(3, -2, file_rows, 16, 12));
    ASSERT_TRUE(surface);
    EXPECT_EQ(pixels_of(*surface), file_rows);
}

TEST(BitmapFile, a_file_written_by_a_painting_tool_loads)
{
    std::ifstream in(std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/gui/graphics/data/rgb565_3x2.bmp",
        std::ios::binary);
    // If the file cannot be opened this is empty, which read_bmp16 refuses, so the test fails at
    // the ASSERT below.
    const Bytes bytes {std::istreambuf_iterator<char>(in), {}};
    auto surface = read_bmp16(bytes);
    ASSERT_TRUE(surface);
    EXPECT_EQ(
        pixels_of(*surface), (std::vector<std::uint16_t> {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xF81F}));
}

// Headers from installed skins used to be trusted; each of these is refused.
TEST(BitmapFile, headers_that_cannot_describe_a_picture_are_refused)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The fields are patched after bmp has run, because bmp sizes its rows from the width and
    // could not build a row of negative or huge width.
    Bytes offset_inside = bmp(3, 2, file_rows);
    put32(offset_inside, 10, 20);
    Bytes huge = bmp(1, 1, {1});
    put32(huge, 18, 0x7FFFFFFF);
    Bytes negative_width = bmp(3, 2, file_rows);
    put32(negative_width, 18, static_cast<std::uint32_t>(-3));
    // The lowest 32-bit integer has no positive counterpart, so negating it to get a row count
    // would overflow.
    Bytes lowest_height = bmp(1, 1, {1});
    put32(lowest_height, 22, 0x80000000);
    const Case cases[] = {
        {"8 bits", bmp(3, 2, file_rows, 8)},
        {"24 bits", bmp(3, 2, file_rows, 24)},
        {"zero width", bmp(0, 2, {})},
        {"zero height", bmp(3, 0, {})},
        {"negative width", negative_width},
        {"beyond the cap", bmp(max_bitmap_side + 1, 1, std::vector<std::uint16_t>(max_bitmap_side + 1))},
        {"huge width", huge},
        {"lowest height", lowest_height},
        {"offset inside the headers", offset_inside},
        {"empty", {}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(read_bmp16(c.bytes)) << c.what;
    // The largest side itself is accepted; one more is refused above.
    EXPECT_TRUE(read_bmp16(bmp(max_bitmap_side, 1, std::vector<std::uint16_t>(max_bitmap_side))));
}

TEST(BitmapFile, a_short_file_leaves_missing_rows_zero)
{
    Bytes bytes = bmp(3, -2, file_rows);
    // The file is 54 + 16 = 70 bytes. Cutting 10 leaves 6 bytes of pixels: the first row without
    // its padding, which still counts as a full row.
    bytes.resize(bytes.size() - 8 - 2);
    auto surface = read_bmp16(bytes);
    ASSERT_TRUE(surface);
    EXPECT_EQ(pixels_of(*surface), (std::vector<std::uint16_t> {1, 2, 3, 0, 0, 0}));
    Bytes headers_only = bmp(2, 2, {1, 2, 3, 4});
    // No pixel bytes are left, yet the size in the headers still gives a bitmap.
    headers_only.resize(54);
    auto blank = read_bmp16(headers_only);
    ASSERT_TRUE(blank);
    EXPECT_EQ(pixels_of(*blank), (std::vector<std::uint16_t> {0, 0, 0, 0}));
}

// The last byte of a file cut inside a pixel used to be dropped: it is the low half of that
// pixel, and is kept whichever way the file is read.
TEST(BitmapFile, a_file_cut_inside_a_pixel_keeps_its_low_byte)
{
    Bytes bytes = bmp(3, -2, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666});
    // Keeps the first row with its padding and 3 bytes of the second: 0x4444 whole and the low
    // byte of 0x5555, which gives 0x0055.
    bytes.resize(54 + 8 + 3);
    const std::vector<std::uint16_t> expected {0x1111, 0x2222, 0x3333, 0x4444, 0x0055, 0};
    auto from_memory = read_bmp16(bytes);
    ASSERT_TRUE(from_memory);
    EXPECT_EQ(pixels_of(*from_memory), expected);
    foundation::MemoryReader reader(foundation::SharedBuffer::from_bytes(bytes.size(), bytes.data()));
    auto from_stream = read_bmp16(reader);
    ASSERT_TRUE(from_stream);
    EXPECT_EQ(pixels_of(*from_stream), expected);
}

class LoadPicture : public test_support::DeviceRootTest {
protected:
    void SetUp() override { std::filesystem::create_directories(root / "Skins"); }

    void write(const char* name, const Bytes& bytes)
    {
        // The stream closes when write returns, so the bytes are in the file before a test loads
        // it.
        std::ofstream out(root / "Skins" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    const std::filesystem::path& root = device_root.path();
};

TEST_F(LoadPicture, a_16_bit_file_becomes_a_named_picture_of_the_whole_bitmap)
{
    write("back.bmp", bmp(3, 2, file_rows));
    // The path is given without the extension, and the picture keeps it as its name in that form.
    const Picture picture = load_565(u"\\Skins\\back");
    EXPECT_EQ(picture.rep().name(), u"\\Skins\\back");
    EXPECT_EQ(picture.bitmap_size(), (Pair {3, 2}));
    EXPECT_EQ(picture.border_max(), (Pair {3, 2}));
    // The height is positive, so the second row of the file is on top here too.
    EXPECT_EQ(picture.rep().surface()->row(0)[0], 4);
}

TEST_F(LoadPicture, a_file_cut_inside_a_pixel_keeps_its_low_byte)
{
    Bytes bytes = bmp(3, -2, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666});
    bytes.resize(54 + 8 + 3);
    write("cut.bmp", bytes);
    const Picture picture = load_565(u"\\Skins\\cut");
    // Checked fatally before the surface is read, since a failed load gives the default picture.
    ASSERT_FALSE(picture.is_empty());
    EXPECT_EQ(pixels_of(*picture.rep().surface()),
        (std::vector<std::uint16_t> {0x1111, 0x2222, 0x3333, 0x4444, 0x0055, 0}));
}

TEST_F(LoadPicture, other_depths_and_missing_files_give_the_default_picture)
{
    write("deep.bmp", bmp(3, 2, file_rows, 24));
    // A caller gets the same empty picture for an unsupported depth as for a missing file, and
    // cannot tell them apart by is_empty.
    EXPECT_TRUE(load_565(u"\\Skins\\deep").is_empty());
    EXPECT_TRUE(load_565(u"\\Skins\\missing").is_empty());
}
