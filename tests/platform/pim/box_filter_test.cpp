#include "platform/pim/box_filter.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

using platform::Frame;

namespace {

// The plain rule: every destination pixel sums the source pixels it covers and divides.
Frame averaged(const Frame& source, int width, int height)
{
    Frame out = Frame::black(width, height);
    for (int y = 0; y < height; ++y) {
        const int y0 = static_cast<int>(static_cast<long long>(y) * source.height / height);
        const int y1
            = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * source.height / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(static_cast<long long>(x) * source.width / width);
            const int x1
                = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * source.width / width));
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint16_t p = source.at(sx, sy);
                    r += p >> 11;
                    g += (p >> 5) & 0x3F;
                    b += p & 0x1F;
                    ++n;
                }
            out.pixels[static_cast<std::size_t>(y) * width + x]
                = static_cast<std::uint16_t>((r / n) << 11 | (g / n) << 5 | b / n);
        }
    }
    return out;
}

Frame filled(int width, int height, std::mt19937& random, bool brightest = false)
{
    Frame frame = Frame::black(width, height);
    for (auto& pixel : frame.pixels)
        pixel = brightest ? 0xFFFF : static_cast<std::uint16_t>(random());
    return frame;
}

TEST(BoxFilter, gives_the_plain_average_of_every_covered_block)
{
    std::mt19937 random(7);
    // Shrinking, growing, one axis each way, the same size, single pixels and lines.
    const int shapes[][4] = {{120, 120, 36, 36}, {45, 45, 36, 36}, {96, 96, 72, 72}, {64, 64, 64, 64},
        {40, 30, 85, 64}, {13, 7, 5, 11}, {1, 1, 9, 4}, {200, 3, 7, 1}, {3, 200, 1, 7}, {97, 61, 1, 1}};
    for (const auto& shape : shapes) {
        const Frame source = filled(shape[0], shape[1], random);
        EXPECT_EQ(platform::box_filtered(source, shape[2], shape[3]).pixels,
            averaged(source, shape[2], shape[3]).pixels)
            << shape[0] << "x" << shape[1] << " to " << shape[2] << "x" << shape[3];
    }
    for (int i = 0; i < 200; ++i) {
        const int sw = 1 + static_cast<int>(random() % 130), sh = 1 + static_cast<int>(random() % 130);
        const int w = 1 + static_cast<int>(random() % 70), h = 1 + static_cast<int>(random() % 70);
        const Frame source = filled(sw, sh, random);
        ASSERT_EQ(platform::box_filtered(source, w, h).pixels, averaged(source, w, h).pixels)
            << sw << "x" << sh << " to " << w << "x" << h;
    }
}

// Blocks of the brightest pixels just below and above the counts from which the sums no longer
// share one word and from which they divide instead of multiplying, and a block far above both.
TEST(BoxFilter, large_blocks_average_exactly)
{
    std::mt19937 random(11);
    // 32767 and 32768 pixels: the last block whose sums share one word, and the first that does not;
    // 1023 and 1024 pixels: the last block whose sums fit 16 bits and divide by a 32-bit
    // multiply, and the first that takes the wide sums.
    const int shapes[][2] = {{1023, 1}, {1024, 1}, {31, 33}, {32, 32}, {32767, 1}, {32768, 1}, {181, 181},
        {131071, 1}, {131072, 1}, {362, 362}, {1000, 700}};
    for (const auto& shape : shapes)
        for (const bool brightest : {true, false}) {
            const Frame source = filled(shape[0], shape[1], random, brightest);
            EXPECT_EQ(platform::box_filtered(source, 1, 1).pixels, averaged(source, 1, 1).pixels)
                << shape[0] << "x" << shape[1] << (brightest ? " brightest" : "");
        }
}

// Small blocks along a row long enough that the sums running along it pass 16 bits many times.
TEST(BoxFilter, small_blocks_of_long_bright_rows_average_exactly)
{
    std::mt19937 random(5);
    for (const bool brightest : {true, false}) {
        const Frame source = filled(4000, 16, random, brightest);
        EXPECT_EQ(platform::box_filtered(source, 2000, 8).pixels, averaged(source, 2000, 8).pixels);
        EXPECT_EQ(platform::box_filtered(source, 1333, 5).pixels, averaged(source, 1333, 5).pixels);
    }
}

} // namespace
