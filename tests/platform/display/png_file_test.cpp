/*
 * Tests the PNG reader and writer, whose pixels are RGB565. One test encodes and decodes a small
 * frame; another feeds the decoder files that libpng writes here in other colour types, depths and
 * interlacing; the last damages or oversizes the input and expects an empty frame. The libpng
 * helper collects its output in a string, so no file is involved.
 */
#include "platform/display/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

using namespace platform;

namespace {

Frame sample()
{
    Frame frame = Frame::black(3, 2);
    frame.pixels = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
    return frame;
}

void append(png_structp png, png_bytep data, std::size_t n)
{
    // The pointer given to png_set_write_fn comes back through png_get_io_ptr; here it is the
    // output string.
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// Red, blue and white: the palette of every palette case.
constexpr png_color palette[] = {{0xFF, 0x00, 0x00}, {0x00, 0x00, 0xFF}, {0xFF, 0xFF, 0xFF}};

struct Layout {
    int colour_type;
    int bit_depth;
    int interlace = PNG_INTERLACE_NONE;
};

// A PNG as another tool might write it: rows already packed in the layout's own format.
std::string foreign_png(const Layout& layout, int width, std::vector<std::vector<std::uint8_t>> rows)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(rows.size()),
        layout.bit_depth, layout.colour_type, layout.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    // A palette image needs its PLTE chunk, and it has to be set before png_write_info writes the
    // chunks that precede the pixels.
    if (layout.colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, static_cast<int>(std::size(palette)));
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_info(png, info);
    // This one call writes all passes of an interlaced image; row-by-row writing would need a loop
    // over the passes.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

TEST(PngFile, every_rgb565_pixel_survives_the_round_trip)
{
    std::string png = encode_png(sample());
    // The signature starts with the byte 0x89, so the letters sit at offset 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    Frame back = decode_png(png);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, sample().pixels);
}

TEST(PngFile, images_of_any_colour_type_depth_and_interlace_read_by_their_stored_colours)
{
    // Channels are cut to 5, 6 and 5 bits: grey 0x80 gives 16, 32 and 16, which pack to 0x8410.
    // Alpha is dropped without blending, so that pixel keeps its colour at alpha 0. Of 16-bit
    // samples the high byte counts: 0x00, 0xFC, 0x08 give 0, 63 and 1, or 0x07E1. The palette byte
    // 00 01 10 00 reads as red, blue, white, red.
    struct Case {
        const char* what;
        Layout layout;
        int width;
        std::vector<std::vector<std::uint8_t>> rows;
        std::vector<std::uint16_t> pixels;
    } cases[] = {
        {"grey", {PNG_COLOR_TYPE_GRAY, 8}, 2, {{0x00, 0xFF}}, {0x0000, 0xFFFF}},
        {"grey and alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, 2, {{0x80, 0x00, 0xFF, 0xFF}}, {0x8410, 0xFFFF}},
        {"rgba", {PNG_COLOR_TYPE_RGB_ALPHA, 8}, 1, {{0xF8, 0x00, 0x00, 0x40}}, {0xF800}},
        {"16-bit rgb", {PNG_COLOR_TYPE_RGB, 16}, 1, {{0x00, 0x11, 0xFC, 0x22, 0x08, 0x33}}, {0x07E1}},
        // Three rows of four 2-bit indexes, written in seven interlace passes.
        {"interlaced palette", {PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_ADAM7}, 4,
            {{0b00'01'10'00}, {0b01'01'01'01}, {0b10'00'00'10}},
            {0xF800, 0x001F, 0xFFFF, 0xF800, 0x001F, 0x001F, 0x001F, 0x001F, 0xFFFF, 0xF800, 0xF800, 0xFFFF}},
    };
    for (const auto& c : cases) {
        const Frame frame = decode_png(foreign_png(c.layout, c.width, c.rows));
        EXPECT_EQ(frame.width, c.width) << c.what;
        EXPECT_EQ(frame.height, static_cast<int>(c.rows.size())) << c.what;
        EXPECT_EQ(frame.pixels, c.pixels) << c.what;
    }
}

TEST(PngFile, damaged_or_oversized_files_decode_to_nothing)
{
    std::string png = encode_png(sample());
    std::string bad_crc = png;
    // 8 signature bytes, 4 of length, 4 of type and 13 of data put the checksum at offset 29.
    bad_crc[29] ^= 0x01; // the checksum of IHDR
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in half", png.substr(0, png.size() / 2)},
        {"header checksum wrong", bad_crc},
        {"not a png", "GIF89a and more bytes than a signature"},
        {"wider than a screen can be",
            foreign_png({PNG_COLOR_TYPE_GRAY, 8}, 8193, {std::vector<std::uint8_t>(8193)})},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(decode_png(c.bytes).empty()) << c.what;
    EXPECT_TRUE(encode_png(Frame {}).empty());
}
