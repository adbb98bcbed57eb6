#include "platform/display/png_file.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

Frame sample()
{
    Frame frame = Frame::black(3, 2);
    frame.pixels = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
    return frame;
}

} // namespace

TEST(PngFile, every_rgb565_pixel_survives_the_round_trip)
{
    std::string png = encode_png(sample());
    EXPECT_EQ(png.substr(1, 3), "PNG");
    Frame back = decode_png(png);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, sample().pixels);
}

TEST(PngFile, damaged_or_foreign_files_decode_to_nothing)
{
    std::string png = encode_png(sample());
    EXPECT_TRUE(decode_png("").empty());
    EXPECT_TRUE(decode_png(png.substr(0, png.size() / 2)).empty());
    std::string wrong_depth = png;
    wrong_depth[24] = 16; // bit depth in IHDR
    EXPECT_TRUE(decode_png(wrong_depth).empty());
    EXPECT_TRUE(encode_png(Frame {}).empty());
}
