/*
 * Checks the 16-bit pixel operations, on single pixels and on whole runs, against results worked
 * out by hand or by a slower reference formula. A colour holds red in its top 5 bits, green in the
 * middle 6 and blue in the low 5. A span call combines a run of source pixels into the destination
 * in place, while a fill call changes the destination without a source. The last two arguments of
 * a span are the source coordinates, which the mask tests vary because a mask looks up its own
 * pixel there.
 */
#include "gui/graphics/pixel_ops.h"

#include "gui/graphics/mask_op.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

using namespace gui;

namespace {

// Runs the operation over a run of one pixel. Both colours come in by value, so the operation
// writes into the local d and the result is simply returned.
std::uint16_t apply_one(const PixelOp& op, std::uint16_t d, std::uint16_t s)
{
    op.span(&d, &d + 1, &s, 0, 0);
    return d;
}

struct OpCase {
    const char* name;
    // Held by reference to keep the concrete operation behind the base type, so the operations
    // must outlive the table.
    const PixelOp& op;
    std::uint16_t d;
    std::uint16_t s;
    std::uint16_t expected;
};

} // namespace

TEST(PixelOps, each_operation_applies_its_rule_to_a_pixel)
{
    const CopyOp copy;
    const KeyCopyOp key_copy;
    const KeyQuarterOp quarter;
    const KeyHalfOp half;
    const KeyThreeQuarterOp three;
    const TextSelectOp select;
    const ShadeOp shade_none(0);
    const ShadeOp shade_all(ShadeOp::add_whole | ShadeOp::add_half | ShadeOp::add_quarter);
    const TintOp tint(255, 0, 128);
    const TintOrOp tint_or(0, 255, 0);
    const FlagChangedOp flag;
    // The mixing rows cut each channel down on its own and then add the source. A quarter of white
    // is red 31 / 4 = 7, green 63 / 4 = 15 and blue 7, or 0x39E7. Three quarters is the half plus
    // the quarter, 15 + 7 = 22 for red, where 31 * 3 / 4 in one step would give 23. The tint by
    // 255 turns red 31 into 30, as 31 * 255 / 256 rounds down.
    const OpCase cases[] = {
        {"copy", copy, 0x1234, 0xF81F, 0xF81F},
        {"key copy over key", key_copy, 0x1234, 0xF81F, 0x1234},
        {"key copy", key_copy, 0x1234, 0x8410, 0x8410},
        {"quarter keeps key", quarter, 0x1234, 0xF81F, 0x1234},
        {"quarter leaves text unmixed", quarter, 0xFFFF, 0x8420, 0x8420},
        {"quarter of white", quarter, 0xFFFF, 0x0000, 0x39E7},
        {"half of white", half, 0xFFFF, 0x0000, 0x7BEF},
        {"half of white over grey", half, 0xFFFF, 0x8410, 0xFFFF},
        // A bright source wraps around instead of saturating.
        {"half wraps", half, 0xFFFF, 0xFFDF, 0x7BCE},
        {"three quarters of white", three, 0xFFFF, 0x0000, 0xB5D6},
        {"select takes text", select, 0x1111, 0x8420, 0x8420},
        {"select skips plain", select, 0x1111, 0x8410, 0x1111},
        {"select skips key", select, 0x1111, 0xF81F, 0x1111},
        {"shade writes the key", shade_none, 0x1234, 0xF81F, 0xF81F},
        {"shade flags under text", shade_none, 0x1010, 0x0020, 0x1030},
        {"shade copies with no flags", shade_none, 0x1234, 0x0841, 0x0841},
        // The source plus the whole, the half (green 1) and the quarter (nothing left) of the
        // destination.
        {"shade adds all parts", shade_all, 0x0841, 0x0001, 0x0862},
        {"tint white", tint, 0, 0xFFFF, 0xF00F},
        {"tint or", tint_or, 0xF800, 0xFFFF, 0xFFC0},
        {"flag unchanged", flag, 0x1234, 0x1234, 0x1234},
        {"flag changed", flag, 0x1234, 0x4200, 0x4220},
    };
    // In the wrapping row, 0x7BEF + 0xFFDF is 0x17BCE, of which the low 16 bits remain.
    for (const auto& c : cases)
        EXPECT_EQ(apply_one(c.op, c.d, c.s), c.expected) << c.name;
}

TEST(PixelOps, every_key_operation_leaves_the_destination_under_key)
{
    const KeyCopyOp a;
    const KeyQuarterOp b;
    const KeyHalfOp c;
    const KeyThreeQuarterOp d;
    const TextSelectOp e;
    for (const PixelOp* op : std::array<const PixelOp*, 5> {&a, &b, &c, &d, &e})
        EXPECT_EQ(apply_one(*op, 0x4321, key_colour), 0x4321);
}

TEST(PixelOps, alpha_op_picks_its_level_by_sixty_fourths)
{
    struct Row {
        int alpha;
        int level;
    };
    // The rows sit on both sides of the steps: 63 is still level 0 and 64 is level 1. Values below
    // 0 or above 256 are held at levels 0 and 4.
    for (auto [alpha, level] : {Row {-5, 0}, Row {0, 0}, Row {63, 0}, Row {64, 1}, Row {128, 2}, Row {255, 3},
             Row {256, 4}, Row {1000, 4}})
        EXPECT_EQ(AlphaOp(alpha).level(), level) << alpha;
    // Level 3 mixes three quarters of the destination, level 4 selects text only.
    EXPECT_EQ(apply_one(AlphaOp(255), 0xFFFF, 0), 0xB5D6);
    // 0x2202 has the text bit 0x0020 clear, so level 4 passes it over and the destination stays.
    EXPECT_EQ(apply_one(AlphaOp(300), 0x1111, 0x2202), 0x1111);
    auto clone = AlphaOp(64).clone();
    EXPECT_EQ(apply_one(*clone, 0xFFFF, 0), 0x39E7);
}

TEST(PixelOps, spans_index_the_source_as_documented)
{
    // Every value is its index plus 10, so a result tells directly which source pixel was read.
    const std::uint16_t row[] = {10, 11, 12, 13, 14, 15, 16, 17};
    const CopyOp copy;
    std::vector<std::uint16_t> dst(6, 0);

    // Positions 1.0, 3.5 and 6.0.
    copy.stretch_span(dst.data(), dst.data() + 3, row, 1024, 2048 + 512, 0);
    // Positions count 1024 to a source pixel and are rounded down: 1024, 3584 and 6144 give the
    // indices 1, 3 and 6.
    EXPECT_EQ(dst[0], 11);
    EXPECT_EQ(dst[1], 13);
    EXPECT_EQ(dst[2], 16);

    copy.shifted_span(dst.data(), row, 3, 4, 1, 0);
    // Starting at 3 with a shift of 1, the positions 3, 4, 5 and 6 are halved to the indices 1, 2,
    // 2 and 3.
    EXPECT_EQ((std::vector<std::uint16_t>(dst.begin(), dst.begin() + 4)),
        (std::vector<std::uint16_t> {11, 12, 12, 13}));

    // Tiles [2, 5) starting at 4: 4 wraps back to 2.
    copy.wrapped_span(dst.data(), row, 4, 6, 0, 2, 5, 0);
    EXPECT_EQ(dst, (std::vector<std::uint16_t> {14, 12, 13, 14, 12, 13}));
}

TEST(PixelOps, fade_levels_follow_the_table)
{
    struct Row {
        int alpha;
        std::uint16_t pixel;
        std::uint16_t expected;
    };
    // Alpha 120 fades like 128, and 7 like a negative alpha, so nearby values share a level. The
    // darker part is taken away as a rounded fraction: at 192 white loses its quarter, leaving red
    // 31 - 7 = 24, while 31 * 192 / 256 rounded down would be 23.
    const Row rows[] = {
        {128, 0xFFFF, 0x7BEF},
        {120, 0xFFFF, 0x7BEF},
        {7, 0xFFFF, 0x0000},
        {-20, 0xFFFF, 0x0000},
        {300, 0xFFFF, 0xFFFF},
        {16, 0xFFFF, 0x0861},
        {32, 0xFFFF, 0x18E3},
        {48, 0xFFFF, 0x3186},
        // Level 5 adds one unit to every channel, so black is not kept black.
        {80, 0x0000, 0x0861},
        {192, 0xFFFF, 0xC618},
        {240, 0xFFFF, 0xF79E},
    };
    for (const auto& r : rows) {
        std::uint16_t p = r.pixel;
        FadeOp(r.alpha).fill(&p, &p + 1);
        EXPECT_EQ(p, r.expected) << r.alpha;
    }
}

TEST(PixelOps, word_fills_match_pixel_fills_at_every_alignment)
{
    // The alignment makes the parity of begin decide where a run starts: 0 and 2 lie on a 32-bit
    // boundary, 1 in the middle of a word. Runs of every length from 0 upwards follow, so odd
    // pixels at either end are met too.
    alignas(4) std::uint16_t run[12];
    for (int level = 0; level <= 16; ++level) {
        for (int begin = 0; begin < 3; ++begin) {
            for (int end = begin; end <= 12; ++end) {
                // The run is filled afresh for each case because the fill changes it in place. The
                // largest value, 0x1357 * 12 + 16, still fits into 16 bits.
                for (int i = 0; i < 12; ++i)
                    run[i] = static_cast<std::uint16_t>(0x1357 * (i + 1) + level);
                std::uint16_t expected[12];
                for (int i = 0; i < 12; ++i)
                    expected[i] = (i >= begin && i < end) ? fade_pixel(run[i], level) : run[i];
                FadeOp(level * 16).fill(run + begin, run + end);
                // The whole array is compared, so a word write that spills over either end of the
                // run is caught as well.
                ASSERT_TRUE(std::equal(run, run + 12, expected)) << level << " " << begin << " " << end;
            }
        }
    }
}

TEST(PixelOps, solid_fill_of_one_aligned_pixel_writes_only_that_pixel)
{
    alignas(4) std::uint16_t run[4] = {1, 2, 3, 4};
    SolidFillOp(0xABCD).fill(run, run + 1);
    EXPECT_EQ(run[0], 0xABCD);
    EXPECT_EQ(run[1], 2);
    // This run starts in the middle of a word, and its left neighbour must keep the first fill's
    // colour.
    SolidFillOp(0x5555).fill(run + 1, run + 4);
    EXPECT_EQ(run[3], 0x5555);
    EXPECT_EQ(run[0], 0xABCD);
}

TEST(PixelOps, mask_mixes_by_the_mask_blue_at_the_source_coordinates)
{
    auto surface = platform::create_memory_surface(3, 2);
    surface->row(0)[0] = 31;
    surface->row(0)[1] = 0;
    surface->row(0)[2] = 16;
    surface->row(1)[0] = 0xFFE0; // blue 0: no source
    // The picture takes the surface over, so the mask pixels have to be written before this line.
    const MaskOp mask(Picture::from_surface(std::move(surface)));
    const std::uint16_t src[] = {0xF800, 0xF800, 0xFFFF};
    std::uint16_t dst[] = {0x001F, 0x001F, 0x0000};
    mask.span(dst, dst + 3, src, 0, 0);
    EXPECT_EQ(dst[0], 0xF800);
    EXPECT_EQ(dst[1], 0x001F);
    // Mask value 16 weighs the source by 16 / 32.
    EXPECT_EQ(dst[2], 0x7BEF); // half of white: red 15, green 31, blue 15

    // The last argument picks mask row 1, whose blue is 0, so the destination is kept although the
    // source is the same.
    std::uint16_t lower = 0x1234;
    mask.span(&lower, &lower + 1, src, 0, 1);
    EXPECT_EQ(lower, 0x1234);
}

// Coordinates outside the mask surface used to be read from beyond its pixels.
TEST(PixelOps, mask_outside_its_bitmap_keeps_the_destination)
{
    auto surface = platform::create_memory_surface(1, 1);
    surface->row(0)[0] = 31;
    const MaskOp mask(Picture::from_surface(std::move(surface)));
    const std::uint16_t src[] = {0xFFFF, 0xFFFF};
    std::uint16_t dst[] = {0, 0};
    mask.span(dst, dst + 2, src, 0, 0);
    EXPECT_EQ(dst[0], 0xFFFF);
    EXPECT_EQ(dst[1], 0);
    // One column to the left of the mask and then rows below it, after the span above has covered
    // the column to its right.
    mask.span(dst + 1, dst + 2, src, -1, 0);
    mask.span(dst + 1, dst + 2, src, 0, 5);
    EXPECT_EQ(dst[1], 0);
    auto copy = mask.clone();
    std::uint16_t one = 0;
    copy->span(&one, &one + 1, src, 0, 0);
    EXPECT_EQ(one, 0xFFFF);
}

TEST(PixelOps, mask_mix_equals_the_mix_of_channels_widened_to_eight_bits)
{
    // Channels are mixed on their own, so varying all three together covers every triple.
    const auto widened = [](std::uint16_t d, std::uint16_t s, int m) {
        const int dr = (d >> 11) << 3, dg = ((d >> 5) & 0x3F) << 2, db = (d & 0x1F) << 3;
        const int sr = (s >> 11) << 3, sg = ((s >> 5) & 0x3F) << 2, sb = (s & 0x1F) << 3;
        // The weights 32 - m and m add up to 32, which takes 5 bits of the shift. The rest undoes
        // the widening, 3 bits for red and blue and 2 for green, hence 8 and 7.
        const int r = (32 * dr + m * (sr - dr)) >> 8;
        const int g = (32 * dg + m * (sg - dg)) >> 7;
        const int b = (32 * db + m * (sb - db)) >> 8;
        return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
    };
    // The loop stops before 31 because the formula would not reach the source there: 31 over 0
    // gives (31 * 248) >> 8 = 30. The mix returns the source itself at 31, as checked after the
    // loop.
    for (int m = 0; m < 31; ++m)
        for (int a = 0; a < 64; ++a)
            for (int c = 0; c < 64; ++c) {
                // Blue runs against red, so a mix that confused the two channels would not go
                // unnoticed.
                const auto d = static_cast<std::uint16_t>(((a & 31) << 11) | (a << 5) | (31 - (a & 31)));
                const auto s = static_cast<std::uint16_t>(((c & 31) << 11) | (c << 5) | (31 - (c & 31)));
                ASSERT_EQ(MaskOp::mix(d, s, m), widened(d, s, m)) << m << " " << a << " " << c;
            }
    EXPECT_EQ(MaskOp::mix(0x1234, 0xBEEF, 31), 0xBEEF);
}

TEST(PixelOps, mask_span_matches_its_pixel_rule_wherever_the_run_meets_the_mask)
{
    auto surface = platform::create_memory_surface(5, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            surface->row(y)[x] = static_cast<std::uint16_t>(7 * x + 13 * y);
    // The mask values in row 1 go up to 41, beyond 5 bits, so the span and the pixel rule must
    // also agree on using the blue bits alone: 34 counts as 2.
    const MaskOp mask(Picture::from_surface(std::move(surface)));
    const std::uint16_t src[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x1234, 0xF81F, 0x0841, 0x4321};
    // Nine pixels against a mask five wide: at -4 the run ends with the mask, at -2 it sticks out
    // on both sides, and from 5 on it misses it. Rows -1 and 2 lie above and below.
    for (int src_y = -1; src_y <= 2; ++src_y)
        for (int src_x = -4; src_x <= 6; ++src_x) {
            std::vector<std::uint16_t> dst(9, 0x5AA5), expected(9, 0x5AA5);
            for (int i = 0; i < 9; ++i)
                expected[i] = mask.pixel(expected[i], src[i], src_x + i, src_y);
            mask.span(dst.data(), dst.data() + 9, src, src_x, src_y);
            EXPECT_EQ(dst, expected) << src_x << " " << src_y;
        }
}
