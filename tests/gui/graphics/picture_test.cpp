#include "gui/graphics/picture.h"

#include "gui/graphics/render_surface.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

using namespace gui;

namespace {

// A one-row bitmap whose pixel x holds x + 1, so untouched target pixels (0) stand out.
Picture numbered_row(int width)
{
    auto surface = platform::create_memory_surface(width, 1);
    for (int x = 0; x < width; ++x)
        surface->row(0)[x] = static_cast<std::uint16_t>(x + 1);
    return Picture::from_surface(std::move(surface));
}

// Start border [0, 5), middle [5, 8), end border [8, 15).
Picture bordered()
{
    // The four corners are the origin, the end of the start border, the beginning of the end
    // border and the far edge. The two numbers after the bitmap are the shift and the flag.
    return Picture::from_parts({0, 0}, {5, 0}, {8, 1}, {15, 1}, numbered_row(15), 0, 0);
}

// Draws the picture width pixels wide at x into a target that may be narrower. A negative x cuts
// off the left part, and a width reaching past the target cuts off the right. The pixels are
// copied out before the target is destroyed.
std::vector<std::uint16_t> drawn(const Picture& picture, int x, int width, int target_width)
{
    RenderSurface target({target_width, 1});
    picture.draw(target, {x, 0}, {width, 1}, CopyOp());
    const std::uint16_t* row = target.view()->row(0);
    return {row, row + target_width};
}

using Row = std::vector<std::uint16_t>;

} // namespace

TEST(Picture, borders_stay_whole_and_the_middle_tiles_when_wider)
{
    // The borders take 5 + 7 of the 20 pixels, which leaves 8 for the tile 6 7 8. The last repeat
    // stops after two pixels.
    EXPECT_EQ(drawn(bordered(), 0, 20, 20),
        (Row {1, 2, 3, 4, 5, 6, 7, 8, 6, 7, 8, 6, 7, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(Picture, narrower_than_its_borders_keeps_one_middle_pixel)
{
    // Here 5 pixels go to the start border and 1 to the middle, so the end border keeps only its
    // last 4.
    EXPECT_EQ(drawn(bordered(), 0, 10, 10), (Row {1, 2, 3, 4, 5, 6, 12, 13, 14, 15}));
    // The borders alone would fill 12 exactly, but the middle still gets its pixel and the end
    // border loses its first, 9.
    EXPECT_EQ(drawn(bordered(), 0, 12, 12), (Row {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(drawn(bordered(), 0, 1, 1), (Row {6}));
}

TEST(Picture, a_left_clip_past_the_start_border_starts_the_tile_at_its_phase)
{
    const Picture picture = Picture::from_parts({0, 0}, {2, 0}, {5, 1}, {6, 1}, numbered_row(6), 0, 0);
    // Unclipped: 1 2 | 3 4 5 3 4 5 3 | 6.
    EXPECT_EQ(drawn(picture, -3, 10, 7), (Row {4, 5, 3, 4, 5, 3, 6}));
    // Clipping on the right only shortens the run; the two zeros are target pixels left of the
    // picture.
    EXPECT_EQ(drawn(picture, 2, 10, 7), (Row {0, 0, 1, 2, 3, 4, 5}));
}

// A middle of no source length used to divide by zero when the clip cut into it.
TEST(Picture, a_middle_of_zero_length_draws_only_the_borders)
{
    const Picture picture = Picture::from_parts({0, 0}, {2, 0}, {2, 1}, {4, 1}, numbered_row(4), 0, 0);
    // The borders take 4 of the 7 pixels, and the 3 between them have no source, so the target
    // shows through.
    EXPECT_EQ(drawn(picture, 0, 7, 7), (Row {1, 2, 0, 0, 0, 3, 4}));
    EXPECT_EQ(drawn(picture, -3, 7, 4), (Row {0, 0, 3, 4}));
}

TEST(Picture, rows_split_like_columns)
{
    auto surface = platform::create_memory_surface(1, 3);
    for (int y = 0; y < 3; ++y)
        surface->row(y)[0] = static_cast<std::uint16_t>(y + 1);
    // The columns have no borders here, only a middle one pixel wide, so the vertical split is
    // tested alone.
    const Picture picture = Picture::from_parts(
        {0, 0}, {0, 1}, {1, 2}, {1, 3}, Picture::from_surface(std::move(surface)), 0, 0);
    RenderSurface target({1, 5});
    picture.draw(target, {0, 0}, {1, 5}, CopyOp());
    Row column;
    for (int y = 0; y < 5; ++y)
        column.push_back(target.view()->row(y)[0]);
    EXPECT_EQ(column, (Row {1, 2, 2, 2, 3}));
}

TEST(Picture, a_shift_repeats_every_source_pixel)
{
    auto surface = platform::create_memory_surface(2, 2);
    surface->row(0)[0] = 1;
    surface->row(0)[1] = 2;
    surface->row(1)[0] = 3;
    surface->row(1)[1] = 4;
    // With a shift of 1 the parts are given in drawn pixels, twice the bitmap's size. Coordinates
    // 0 to 3 fall on source pixels 0, 0, 1, 1 in both directions.
    const Picture picture = Picture::from_parts(
        {0, 0}, {0, 0}, {4, 4}, {4, 4}, Picture::from_surface(std::move(surface)), 1, 0);
    RenderSurface target({4, 4});
    picture.draw(target, {0, 0}, {4, 4}, CopyOp());
    const Row expected[] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(Row(target.view()->row(y), target.view()->row(y) + 4), expected[y]) << y;
}

TEST(Picture, key_transparency_shows_what_lies_below)
{
    auto surface = platform::create_memory_surface(3, 1);
    surface->row(0)[0] = 0x1111;
    surface->row(0)[1] = key_colour;
    surface->row(0)[2] = 0x2222;
    const Picture picture = Picture::from_surface(std::move(surface));
    RenderSurface target({3, 1});
    // The fill gives the target a known colour, so a skipped key pixel can be told from one
    // written as 0.
    target.fill({0, 0}, {3, 1}, SolidFillOp(0x7777));
    picture.draw(target, {0, 0}, {3, 1}, KeyCopyOp());
    EXPECT_EQ(Row(target.view()->row(0), target.view()->row(0) + 3), (Row {0x1111, 0x7777, 0x2222}));
}

TEST(Picture, disabling_keeps_key_and_red_and_changes_every_share)
{
    auto surface = platform::create_memory_surface(3, 1);
    surface->row(0)[0] = 0xFFFF;
    surface->row(0)[1] = key_colour;
    surface->row(0)[2] = 0x07FF;
    Picture picture = Picture::from_surface(std::move(surface));
    // The copy is taken before the change and read after it, which shows that both refer to the
    // same pixels.
    const Picture share = picture;
    picture.rep().make_disabled();
    const std::uint16_t* row = share.rep().surface()->row(0);
    // Red stays at its full 0xF800, while the green and blue bits give way to 0x0020. The third
    // pixel has no red, so only 0x0020 remains of it.
    EXPECT_EQ(row[0], 0xF820);
    EXPECT_EQ(row[1], key_colour);
    EXPECT_EQ(row[2], 0x0020);
}

TEST(Picture, equality_ignores_the_flag_but_not_the_bitmap)
{
    const Picture bitmap = numbered_row(4);
    const Picture a = Picture::from_parts({0, 0}, {1, 0}, {3, 1}, {4, 1}, bitmap, 0, 0);
    const Picture b = Picture::from_parts({0, 0}, {1, 0}, {3, 1}, {4, 1}, bitmap, 0, 2);
    // This bitmap has the same pixels but is a separate surface. Equality goes by which bitmap is
    // shared, not by its contents.
    const Picture other = Picture::from_parts({0, 0}, {1, 0}, {3, 1}, {4, 1}, numbered_row(4), 0, 0);
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(other));
    EXPECT_TRUE(Picture().equals(Picture()));
    EXPECT_TRUE(Picture().is_empty());
    // The empty picture still has a 1 x 1 bitmap behind it, so emptiness can't be told from the
    // bitmap size.
    EXPECT_EQ(Picture().bitmap_size(), (Pair {1, 1}));
}

// The default picture used to cover its 1 x 1 bitmap, so an image without a picture was
// filled with that pixel instead of leaving what lay below.
TEST(Picture, the_default_picture_names_no_pixels_and_draws_nothing)
{
    const Picture none;
    EXPECT_EQ(none.size(), (Pair {0, 0}));
    EXPECT_EQ(none.border_max(), (Pair {0, 0}));
    RenderSurface target({4, 2});
    target.fill({0, 0}, {4, 2}, SolidFillOp(0x1234));
    // A solid background makes any stray write visible, even of a single pixel.
    none.draw(target, {0, 0}, {4, 2}, CopyOp());
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(Row(target.view()->row(y), target.view()->row(y) + 4), Row(4, 0x1234)) << y;
}

// Parts from a skin used to be trusted, so a picture could read outside its bitmap.
TEST(Picture, parts_are_kept_inside_the_bitmap_and_in_order)
{
    // The bitmap is 4 x 1. The origin rises from -4 to 0 and the first border falls from 9 to 4;
    // the second, at 3, would then come before the first and is moved up to 4. Heights of 50 are
    // cut to 1.
    const Picture picture = Picture::from_parts({-4, 0}, {9, 0}, {3, 50}, {99, 1}, numbered_row(4), 0, 0);
    EXPECT_EQ(picture.origin(), (Pair {0, 0}));
    EXPECT_EQ(picture.border_min(), (Pair {4, 0}));
    EXPECT_EQ(picture.size(), (Pair {4, 1}));
    EXPECT_EQ(picture.border_max(), (Pair {4, 1}));
    // The start border now holds the whole bitmap and the middle is empty, so the last two pixels
    // stay untouched.
    EXPECT_EQ(drawn(picture, 0, 6, 6), (Row {1, 2, 3, 4, 0, 0}));
    // Limits count in drawn pixels: a shift of 1 turns 4 x 1 into 8 x 2, so 9 is cut to 8 and 2.
    const Picture shifted = Picture::from_parts({0, 0}, {0, 0}, {9, 9}, {9, 9}, numbered_row(4), 1, 0);
    EXPECT_EQ(shifted.size(), (Pair {8, 2}));
    // A shift of 40 would exceed the width of an int, where shifting is undefined. It is held at
    // 4.
    EXPECT_EQ(Picture::from_parts({0, 0}, {0, 0}, {1, 1}, {1, 1}, numbered_row(2), 40, 0).shift(), 4);
}

namespace {

// A bitmap whose pixel (x, y) holds 16 y + x + 1, with borders on both axes.
Picture bordered_both_ways(Pair origin, Pair border_min, Pair size, Pair border_max)
{
    auto surface = platform::create_memory_surface(9, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            surface->row(y)[x] = static_cast<std::uint16_t>(16 * y + x + 1);
    const Picture bitmap = Picture::from_surface(std::move(surface));
    return Picture::from_parts(origin, border_min, size, border_max, bitmap, 0, 0);
}

std::vector<std::uint16_t> pixels_of(const RenderSurface& target)
{
    std::vector<std::uint16_t> pixels;
    for (int y = 0; y < target.size().y; ++y)
        pixels.insert(pixels.end(), target.view()->row(y), target.view()->row(y) + target.size().x);
    return pixels;
}

} // namespace

// A picture keeps the split of its axes from one draw to the next: whatever it was drawn at
// before, it must draw what a split made afresh draws.
TEST(Picture, a_kept_split_draws_what_a_fresh_split_draws)
{
    struct Draw {
        Pair position;
        Pair size;
        Pair clip_min;
        Pair clip_max;
    };
    const Pair whole {32, 24};
    const Draw draws[] = {
        {{2, 1}, {20, 12}, {0, 0}, whole},
        {{5, 3}, {20, 12}, {0, 0}, whole}, // moved, same size
        {{5, 3}, {20, 12}, {8, 6}, whole}, // cut at the start of both axes
        {{9, 2}, {20, 12}, {12, 5}, whole}, // the same cuts elsewhere
        {{5, 3}, {20, 12}, {0, 0}, {17, 11}}, // cut at the end
        {{5, 3}, {20, 12}, {14, 0}, whole}, // past the start border and into the middle
        {{5, 3}, {20, 12}, {23, 13}, whole}, // into the end border
        {{-4, -3}, {7, 5}, {0, 0}, whole}, // narrower than the borders, off the edge
        {{3, 3}, {1, 1}, {0, 0}, whole},
        {{3, 3}, {20, 12}, {30, 20}, {31, 21}}, // one pixel of the end border
        {{3, 3}, {20, 12}, {0, 0}, {2, 2}}, // nothing
        {{3, 3}, {20, 12}, {0, 0}, whole},
        {{3, 3}, {20, 12}, {0, 0}, whole},
    };
    Picture picture = bordered_both_ways({0, 0}, {2, 3}, {5, 4}, {9, 7});
    const Picture other = bordered_both_ways({1, 1}, {3, 2}, {4, 6}, {8, 7});
    const auto check = [&](const Picture& drawn, const Draw& d, int step) {
        RenderSurface kept(whole), fresh(whole);
        for (RenderSurface* target : {&kept, &fresh}) {
            ClipScope clip(*target, d.clip_min, d.clip_max - d.clip_min);
            if (target == &kept)
                drawn.draw(*target, d.position, d.size, CopyOp());
            else
                drawn.rep().draw(*target, d.position, d.size, CopyOp(), drawn.parts());
        }
        EXPECT_EQ(pixels_of(kept), pixels_of(fresh)) << "draw " << step;
    };
    int step = 0;
    for (const Draw& d : draws)
        check(picture, d, step++);
    // Another picture put in its place, and a copy, drawn at the size the split was kept for.
    const Draw last = draws[std::size(draws) - 1];
    picture = other;
    check(picture, last, step++);
    const Picture copy = picture;
    check(copy, {{4, 4}, {11, 9}, {0, 0}, whole}, step++);
    check(picture, last, step++);
}
