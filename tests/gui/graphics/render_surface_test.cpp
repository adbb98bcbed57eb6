/*
 * Checks the surface that owns 16-bit pixels together with a clip, and the rectangle functions
 * that fill, copy and stretch between such surfaces. Rectangles are given as a position and a
 * size, whereas a clip is given by its two corners with the far one excluded. Most drawing tests
 * paint the source with numbers that name their row and column, draw, and read whole rows of the
 * target back. They rely on the pixels of a new surface being 0, which stands for untouched.
 */
#include "gui/graphics/render_surface.h"

#include "foundation/log.h"
#include "gui/graphics/mask_op.h"

#include <gtest/gtest.h>
#include <vector>

using namespace gui;

namespace {

// Gives every pixel the value 100 * row + column, so 103 read back in a target came from row 1,
// column 3. This stays unambiguous up to a width of 100, and the surface must have a view.
void paint_columns(RenderSurface& surface)
{
    for (int y = 0; y < surface.size().y; ++y)
        for (int x = 0; x < surface.size().x; ++x)
            surface.view()->row(y)[x] = static_cast<std::uint16_t>(100 * y + x);
}

// Copies only the visible width, leaving out the padding a row may have. Being a copy, it can be
// kept to compare with the surface after later drawing.
std::vector<std::uint16_t> row_of(const RenderSurface& surface, int y)
{
    const std::uint16_t* row = surface.view()->row(y);
    return {row, row + surface.size().x};
}

} // namespace

TEST(RenderSurface, recreate_changes_only_when_the_size_does_and_counts_pixels)
{
    // The total is shared by all surfaces of the process, so the test compares with its value at
    // the start and not with 0.
    const int start = RenderSurface::pixel_total();
    {
        RenderSurface surface;
        EXPECT_FALSE(surface.recreate({0, 0}));
        EXPECT_TRUE(surface.recreate({8, 4}));
        EXPECT_EQ(RenderSurface::pixel_total(), start + 32);
        // The pitch is in bytes: 8 pixels of 2 bytes.
        EXPECT_EQ(surface.view()->pitch(), 16);
        surface.view()->row(1)[1] = 7;
        EXPECT_FALSE(surface.recreate({8, 4}));
        EXPECT_EQ(surface.view()->row(1)[1], 7);
        EXPECT_TRUE(surface.recreate({3, 2}));
        // Three pixels take 6 bytes and are padded to 8, yet the total counts 3 * 2 = 6 pixels
        // without the padding.
        EXPECT_EQ(surface.view()->pitch(), 8);
        EXPECT_EQ(surface.clip_max(), (Pair {3, 2}));
        EXPECT_EQ(RenderSurface::pixel_total(), start + 6);
        EXPECT_TRUE(surface.recreate({0, 0}));
        EXPECT_EQ(surface.view(), nullptr);
        EXPECT_EQ(RenderSurface::pixel_total(), start);
        // Left alive on purpose, so that the end of the block shows the destructor giving its 25
        // pixels back to the total.
        surface.recreate({5, 5});
    }
    EXPECT_EQ(RenderSurface::pixel_total(), start);
}

TEST(RenderSurface, release_and_swap_hand_the_pixels_over)
{
    RenderSurface a({4, 2}), b;
    a.swap(b);
    EXPECT_EQ(a.size(), (Pair {0, 0}));
    EXPECT_EQ(b.size(), (Pair {4, 2}));
    // Taken after the swap, when b holds the 4 x 2 pixels. Releasing them lowers the total by 8
    // although the caller now keeps the surface alive.
    const int before = RenderSurface::pixel_total();
    auto surface = b.release();
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->width(), 4);
    EXPECT_EQ(b.view(), nullptr);
    EXPECT_EQ(RenderSurface::pixel_total(), before - 8);
}

TEST(RenderSurface, set_clip_keeps_inside_the_view_and_collapses_when_inverted)
{
    RenderSurface surface({8, 8});
    surface.set_clip({-3, 2}, {20, 6});
    EXPECT_EQ(surface.clip_min(), (Pair {0, 2}));
    EXPECT_EQ(surface.clip_max(), (Pair {8, 6}));
    // The far corner's x lies before the near one, which empties the whole clip even though the y
    // range 5 to 7 is valid.
    surface.set_clip({5, 5}, {3, 7});
    EXPECT_EQ(surface.clip_max(), surface.clip_min());
    surface.fill({0, 0}, {8, 8}, SolidFillOp(0xFFFF));
    for (int y = 0; y < 8; ++y)
        for (auto p : row_of(surface, y))
            EXPECT_EQ(p, 0);
}

TEST(RenderSurface, clip_scopes_narrow_to_the_intersection_and_restore_exactly)
{
    RenderSurface surface({8, 8});
    surface.set_clip({1, 1}, {7, 7});
    {
        // The scope takes a position and a size, unlike set_clip: y runs from -2 to -2 + 4 = 2,
        // and x from 4 to 14. Cut with the clip in force, this leaves (4, 1) to (7, 2).
        ClipScope outer(surface, {4, -2}, {10, 4});
        EXPECT_EQ(surface.clip_min(), (Pair {4, 1}));
        EXPECT_EQ(surface.clip_max(), (Pair {7, 2}));
        EXPECT_EQ(surface.clip_depth(), 1u);
        {
            // This area does not meet the outer one. The clip must collapse and not widen, and
            // leaving the block must bring back exactly what the outer scope had set.
            ClipScope empty(surface, {0, 5}, {2, 2});
            EXPECT_EQ(surface.clip_min(), surface.clip_max());
        }
        EXPECT_EQ(surface.clip_min(), (Pair {4, 1}));
        EXPECT_EQ(surface.clip_max(), (Pair {7, 2}));
        surface.fill({0, 0}, {8, 8}, SolidFillOp(9));
    }
    EXPECT_EQ(surface.clip_depth(), 0u);
    EXPECT_EQ(surface.clip_min(), (Pair {1, 1}));
    // Only row 1 and columns 4 to 6 were inside the clip during the fill, since the far edges 7
    // and 2 are excluded.
    EXPECT_EQ(row_of(surface, 1), (std::vector<std::uint16_t> {0, 0, 0, 0, 9, 9, 9, 0}));
    EXPECT_EQ(row_of(surface, 2), std::vector<std::uint16_t>(8, 0));
}

TEST(RenderSurfaceDeathTest, resizing_inside_a_clip_scope_is_fatal)
{
    // The statement runs in a process of its own, which has to end with the given exit code; the
    // empty pattern accepts any error output. A scope puts its saved clip back when it ends, and
    // that clip belongs to the old size, so the surface may not be resized or released before
    // then.
    EXPECT_EXIT(
        {
            RenderSurface surface({4, 4});
            ClipScope scope(surface, {0, 0}, {2, 2});
            surface.recreate({8, 8});
        },
        testing::ExitedWithCode(foundation::gluck_exit_code), "");
    EXPECT_EXIT(
        {
            RenderSurface surface({4, 4});
            ClipScope scope(surface, {0, 0}, {2, 2});
            surface.release();
        },
        testing::ExitedWithCode(foundation::gluck_exit_code), "");
}

TEST(RectOps, fill_rect_clips_to_clip_and_surface)
{
    RenderSurface surface({6, 3});
    // Columns -2 to 2 are asked for, of which 0 to 2 exist. The clip is larger than the surface,
    // so the surface itself has to bound the fill.
    fill_rect(*surface.view(), -2, 1, 5, 9, Clip {-10, -10, 100, 100}, SolidFillOp(5));
    EXPECT_EQ(row_of(surface, 0), std::vector<std::uint16_t>(6, 0));
    EXPECT_EQ(row_of(surface, 2), (std::vector<std::uint16_t> {5, 5, 5, 0, 0, 0}));
    // A width of 0 draws nothing.
    fill_rect(*surface.view(), 0, 0, 0, 3, Clip {0, 0, 6, 3}, SolidFillOp(7));
    EXPECT_EQ(row_of(surface, 0), std::vector<std::uint16_t>(6, 0));
}

TEST(RectOps, blit_with_negative_source_copies_from_column_zero_without_moving)
{
    RenderSurface source({4, 2}), target({6, 2});
    paint_columns(source);
    // Source column -3 is taken as 0, while the target still starts at column 2 and gets all four
    // pixels. The target is not moved right by the three missing columns.
    blit_rect(*target.view(), 2, 0, 4, 2, *source.view(), -3, 0, clip_of(target), CopyOp());
    EXPECT_EQ(row_of(target, 1), (std::vector<std::uint16_t> {0, 0, 100, 101, 102, 103}));
}

TEST(RectOps, blit_clipped_on_the_left_shifts_the_source)
{
    RenderSurface source({4, 2}), target({4, 2});
    paint_columns(source);
    target.set_clip({1, 1}, {3, 2});
    // Target column 1 lies two columns into the rectangle that starts at -1, so it must show
    // source column 2, which is 102 in row 1.
    blit_rect(*target.view(), -1, 0, 4, 2, *source.view(), 0, 0, clip_of(target), CopyOp());
    EXPECT_EQ(row_of(target, 0), std::vector<std::uint16_t>(4, 0));
    EXPECT_EQ(row_of(target, 1), (std::vector<std::uint16_t> {0, 102, 103, 0}));
}

TEST(RectOps, stretch_samples_with_a_fixed_point_step)
{
    RenderSurface source({100, 1}), target({40, 1});
    paint_columns(source);
    // With 1024 units to a pixel the step is 100 * 1024 / 33 = 3103. Column 1 reads 3103 / 1024,
    // which is 3, and column 32 reads 99296 / 1024, which is 96. Column 33 is past the rectangle.
    stretch_blit_rect(*target.view(), 0, 0, 33, 1, *source.view(), 0, 0, 100, 1, clip_of(target), CopyOp());
    EXPECT_EQ(row_of(target, 0)[1], 3);
    EXPECT_EQ(row_of(target, 0)[32], 96);
    EXPECT_EQ(row_of(target, 0)[33], 0);
}

// A source rectangle outside the source, or of no size, used to read beyond its pixels.
TEST(RectOps, stretch_of_a_source_rectangle_out_of_bounds_or_empty_draws_nothing)
{
    RenderSurface source({4, 4}), target({8, 8});
    paint_columns(source);
    const Clip clip = clip_of(target);
    // Source columns 1 to 4 are asked for but the last is 3. The whole call is dropped, not cut to
    // the part that exists.
    stretch_blit_rect(*target.view(), 0, 0, 8, 8, *source.view(), 1, 0, 4, 4, clip, CopyOp());
    stretch_blit_rect(*target.view(), 0, 0, 8, 8, *source.view(), 4, 0, 0, 4, clip, CopyOp());
    stretch_blit_rect(*target.view(), 0, 0, 8, 8, *source.view(), 0, 0, 4, 0, clip, CopyOp());
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(row_of(target, y), std::vector<std::uint16_t>(8, 0));
}

// A clip reaching outside the destination used to let rows be written past its pixels.
TEST(RectOps, stretch_keeps_a_wide_clip_inside_the_destination)
{
    RenderSurface source({2, 2}), target({4, 4});
    paint_columns(source);
    stretch_blit_rect(
        *target.view(), -2, -2, 8, 8, *source.view(), 0, 0, 2, 2, Clip {-50, -50, 50, 50}, CopyOp());
    // Each source pixel becomes 4 x 4 starting at -2, so target column 2 is position 4 and the
    // first to show source column 1.
    EXPECT_EQ(row_of(target, 0), (std::vector<std::uint16_t> {0, 0, 1, 1}));
    EXPECT_EQ(row_of(target, 3), (std::vector<std::uint16_t> {100, 100, 101, 101}));
}

TEST(RectOps, draw_and_draw_scaled_use_the_target_clip)
{
    RenderSurface source({2, 2}), target({4, 4});
    paint_columns(source);
    target.set_clip({0, 0}, {3, 4});
    source.draw(target, {2, 1}, CopyOp());
    EXPECT_EQ(row_of(target, 1), (std::vector<std::uint16_t> {0, 0, 0, 0}));
    // The source's second column would land in column 3, outside the clip, so 101 is missing.
    EXPECT_EQ(row_of(target, 2), (std::vector<std::uint16_t> {0, 0, 100, 0}));
    source.draw_scaled(target, {0, 0}, {4, 1}, CopyOp());
    EXPECT_EQ(row_of(target, 0), (std::vector<std::uint16_t> {0, 0, 1, 0}));
    RenderSurface empty;
    // A surface without a view may be drawn and does nothing.
    empty.draw(target, {0, 0}, CopyOp());
}

TEST(RectOps, whole_unpadded_rows_keep_the_row_of_every_pixel_for_a_mask)
{
    auto mask_surface = platform::create_memory_surface(4, 3);
    for (int x = 0; x < 4; ++x) {
        mask_surface->row(0)[x] = 31;
        mask_surface->row(1)[x] = 0;
        mask_surface->row(2)[x] = 31;
    }
    // The rows have no padding, so a plain copy could treat them as one long run. A mask would
    // then see row 0 for every pixel and let the middle row through, so the blit has to pass each
    // row's own number.
    const MaskOp mask(Picture::from_surface(std::move(mask_surface)));
    RenderSurface source({4, 3}), target({4, 3});
    paint_columns(source);
    blit_rect(*target.view(), 0, 0, 4, 3, *source.view(), 0, 0, clip_of(target), mask);
    EXPECT_EQ(row_of(target, 0), row_of(source, 0));
    EXPECT_EQ(row_of(target, 1), std::vector<std::uint16_t>(4, 0));
    EXPECT_EQ(row_of(target, 2), row_of(source, 2));
}

TEST(RectOps, a_blit_down_within_one_surface_copies_row_by_row)
{
    RenderSurface surface({4, 4});
    paint_columns(surface);
    const auto top = row_of(surface, 0);
    // Rows go from the top down and each reads the row written just before it, so the top row
    // spreads over the whole surface. Moving the block as a whole would shift the rows instead.
    blit_rect(*surface.view(), 0, 1, 4, 3, *surface.view(), 0, 0, clip_of(surface), CopyOp());
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(row_of(surface, y), top) << y;
}

TEST(RectOps, enlarged_rows_equal_rows_sampled_one_by_one)
{
    RenderSurface source({3, 2}), copied({7, 5}), sampled({7, 5});
    paint_columns(source);
    // KeyCopyOp reads the destination, so every row of it is sampled anew.
    stretch_blit_rect(*copied.view(), 0, 0, 7, 5, *source.view(), 0, 0, 3, 2, clip_of(copied), CopyOp());
    stretch_blit_rect(*sampled.view(), 0, 0, 7, 5, *source.view(), 0, 0, 3, 2, clip_of(sampled), KeyCopyOp());
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(row_of(copied, y), row_of(sampled, y)) << y;
}

TEST(RectOps, a_stretch_within_one_surface_samples_every_row_after_the_rows_before)
{
    RenderSurface surface({4, 4});
    paint_columns(surface);
    stretch_blit_rect(*surface.view(), 0, 0, 3, 4, *surface.view(), 1, 0, 3, 2, clip_of(surface), CopyOp());
    // Row 1 samples row 0 as row 0 was just rewritten, not as it was copied.
    EXPECT_EQ(row_of(surface, 0), (std::vector<std::uint16_t> {1, 2, 3, 3}));
    // Rows 0 and 1 both sample source row 0. By the time row 1 is drawn, that row reads 1, 2, 3,
    // 3, so its columns 1 to 3 give 2, 3, 3. Repeating the finished row would give 1, 2, 3.
    EXPECT_EQ(row_of(surface, 1), (std::vector<std::uint16_t> {2, 3, 3, 103}));
    EXPECT_EQ(row_of(surface, 2), (std::vector<std::uint16_t> {3, 3, 103, 203}));
    EXPECT_EQ(row_of(surface, 3), (std::vector<std::uint16_t> {3, 3, 103, 303}));
}
