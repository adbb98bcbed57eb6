/*
 * Checks the animated changes from an old picture to a new one. A transition takes both surfaces
 * over at the start, is moved on by time steps or set to a progress from 0 to 1, and draws the
 * frame for that progress into a target. The tests paint the two pictures in plain colours and
 * turn each frame into rows of letters, so that a shape can be compared as text.
 */
#include "gui/graphics/transition.h"

#include <gtest/gtest.h>
#include <vector>

using namespace gui;

namespace {

// The three colours must differ, and the ground must be 0, the value a new target surface starts
// with.
constexpr std::uint16_t old_colour = 0x1111;
constexpr std::uint16_t new_colour = 0x2222;
constexpr std::uint16_t ground = 0x0000;

RenderSurface filled(Pair size, std::uint16_t colour)
{
    RenderSurface surface(size);
    surface.fill({0, 0}, size, SolidFillOp(colour));
    return surface;
}

// Both surfaces are empty afterwards because the transition takes their pixels and does not copy
// them.
void start(Transition& transition, Pair size, int direction = 1)
{
    RenderSurface from = filled(size, old_colour);
    RenderSurface to = filled(size, new_colour);
    transition.start(&from, direction, &to);
    EXPECT_EQ(from.view(), nullptr);
    EXPECT_EQ(to.view(), nullptr);
}

// The frame drawn at a progress, as rows of characters: '.' ground, 'o' old, 'n' new.
std::vector<std::string> frame(Transition& transition, double progress, Pair size)
{
    transition.set_progress(progress);
    // A new target for every frame, so nothing of an earlier frame shows through.
    RenderSurface target(size);
    transition.apply(target, {0, 0});
    std::vector<std::string> rows;
    for (int y = 0; y < size.y; ++y) {
        std::string row;
        for (int x = 0; x < size.x; ++x) {
            const std::uint16_t p = target.view()->row(y)[x];
            // A question mark stands for any other colour, such as a blend, and makes a comparison
            // with the expected letters fail.
            row.push_back(p == old_colour ? 'o' : p == new_colour ? 'n' : p == ground ? '.' : '?');
        }
        rows.push_back(row);
    }
    return rows;
}

int count_of(const std::vector<std::string>& rows, char c)
{
    int n = 0;
    for (const auto& r : rows)
        n += static_cast<int>(std::count(r.begin(), r.end(), c));
    return n;
}

// Counts what is not ground, whichever picture it came from. This suits the flip, which leaves the
// ground visible around its page.
int width_of_row(const std::string& row)
{
    return static_cast<int>(row.size() - std::count(row.begin(), row.end(), '.'));
}

} // namespace

TEST(Transition, names_are_exact)
{
    for (const char16_t* name : {u"scale", u"pop", u"right", u"bottom", u"left", u"top", u"flip"})
        EXPECT_TRUE(create_transition(name));
    EXPECT_FALSE(create_transition(u"Scale"));
    EXPECT_FALSE(create_transition(u""));
    // The speed depends on the kind, so the factory has to return the right one and not just any
    // transition.
    EXPECT_EQ(create_transition(u"pop")->speed(), 0.5);
    EXPECT_EQ(create_transition(u"top")->speed(), 1.1875);
}

TEST(Transition, advancing_runs_to_the_end_and_frees_the_surfaces)
{
    auto forward = create_transition(u"scale");
    start(*forward, {4, 4});
    EXPECT_EQ(forward->progress(), 0.0);
    forward->advance(0.1);
    // A step of 0.1 moves the progress by 0.59375. The second step would reach 1.1875 and is held
    // at 1, which finishes the transition and drops its surfaces.
    EXPECT_DOUBLE_EQ(forward->progress(), 0.59375);
    EXPECT_EQ(forward->direction(), 1);
    forward->advance(0.1);
    EXPECT_TRUE(forward->finished());
    EXPECT_EQ(forward->progress(), 1.0);
    EXPECT_EQ(forward->to().view(), nullptr);

    ZoomTransition backward({0, 0});
    // A negative direction starts at 1 and runs down to 0.
    start(backward, {4, 4}, -1);
    EXPECT_EQ(backward.progress(), 1.0);
    // Exactly reaching 0 ends in that same step.
    backward.advance(0.1);
    backward.advance(0.1);
    EXPECT_TRUE(backward.finished());
    EXPECT_EQ(backward.progress(), 0.0);

    SlideTransition idle(SlideSide::left);
    // Direction 0 starts at the end, so the first step, however short, frees the surfaces.
    start(idle, {4, 4}, 0);
    EXPECT_EQ(idle.progress(), 1.0);
    idle.advance(0.01);
    EXPECT_EQ(idle.from().view(), nullptr);
}

TEST(Transition, clone_keeps_only_the_kind_side_and_start)
{
    SlideTransition slide(SlideSide::top);
    start(slide, {4, 4});
    // The original is running, but its copy has no surfaces and no direction, so it has to be
    // started itself. The casts hold because a clone is of the same kind as its original.
    auto copy = slide.clone();
    EXPECT_EQ(static_cast<SlideTransition&>(*copy).side(), SlideSide::top);
    EXPECT_EQ(copy->to().view(), nullptr);
    EXPECT_EQ(copy->direction(), 0);
    EXPECT_EQ(static_cast<ZoomTransition&>(*ZoomTransition({3, 5}).clone()).start_point(), (Pair {3, 5}));
}

TEST(Transition, scale_at_half_draws_a_centred_quarter)
{
    ScaleTransition scale;
    start(scale, {8, 8});
    const auto rows = frame(scale, 0.5, {8, 8});
    EXPECT_EQ(rows[2], "oooooooo");
    // At half the progress the side is 2 of 8 pixels, a quarter and not a half, so the size does
    // not grow evenly with the progress. It starts at column (8 - 2) / 2 = 3.
    EXPECT_EQ(rows[3], "ooonnooo");
    EXPECT_EQ(rows[4], "ooonnooo");
    EXPECT_EQ(count_of(rows, 'n'), 4);
}

TEST(Transition, pop_overshoots_past_its_size_at_half)
{
    PopTransition pop;
    start(pop, {10, 10});
    // Already at half the new picture covers all 10 x 10 pixels, and what goes beyond them is cut
    // off.
    EXPECT_EQ(count_of(frame(pop, 0.5, {10, 10}), 'n'), 100);
    const auto quarter = frame(pop, 0.25, {10, 10});
    // 0.824 of 10 is 8 pixels wide, centred.
    EXPECT_EQ(quarter[5], "onnnnnnnno");
}

TEST(Transition, slides_move_the_new_picture_in_from_their_side)
{
    struct Case {
        SlideSide side;
        double progress;
        std::string row;
    };
    // Only row 0 is compared. At half, a picture coming from the top already covers it, while one
    // from the bottom has reached just the lower two rows.
    const Case cases[] = {
        {SlideSide::right, 0.0, "oooo"},
        {SlideSide::right, 0.5, "oonn"},
        {SlideSide::right, 1.0, "nnnn"},
        {SlideSide::left, 0.5, "nnoo"},
        {SlideSide::top, 0.5, "nnnn"},
        {SlideSide::bottom, 0.5, "oooo"},
    };
    for (const auto& c : cases) {
        SlideTransition slide(c.side);
        start(slide, {4, 4});
        EXPECT_EQ(frame(slide, c.progress, {4, 4})[0], c.row)
            << static_cast<int>(c.side) << " " << c.progress;
    }
}

TEST(Transition, a_slide_stays_inside_its_area)
{
    SlideTransition slide(SlideSide::right);
    start(slide, {4, 2});
    slide.set_progress(0.5);
    RenderSurface target({8, 2});
    slide.apply(target, {2, 0});
    std::string row;
    for (int x = 0; x < 8; ++x)
        row.push_back(target.view()->row(0)[x] == ground ? '.'
                : target.view()->row(0)[x] == new_colour ? 'n'
                                                         : 'o');
    // The area covers columns 2 to 5. At half, the new picture starts at column 4 and would run on
    // to column 7, so it has to be cut at the area's edge. The target's own clip must be back
    // afterwards.
    EXPECT_EQ(row, "..oonn..");
    EXPECT_EQ(target.clip_max(), (Pair {8, 2}));
}

TEST(Transition, zoom_from_the_centre_grows_in_place)
{
    // The start point stays in place while the picture grows around it. At a quarter of the size
    // the left edge is 4 - 4 / 4 = 3, and with the start in the corner it stays at 0.
    ZoomTransition zoom({4, 4});
    start(zoom, {8, 8});
    const auto rows = frame(zoom, 0.5, {8, 8});
    EXPECT_EQ(rows[3], "ooonnooo");
    ZoomTransition corner({0, 0});
    start(corner, {8, 8});
    EXPECT_EQ(frame(corner, 0.5, {8, 8})[1], "nnoooooo");
}

TEST(Transition, flip_tilts_the_old_page_then_shows_the_new_one_upright)
{
    FlipTransition flip;
    start(flip, {16, 16});
    const auto early = frame(flip, 0.25, {16, 16});
    EXPECT_FALSE(flip.back_side());
    EXPECT_EQ(count_of(early, 'n'), 0);
    std::vector<int> widths;
    // Rows without any page are skipped, since the tilted page does not fill the height. In the
    // first half its rows get narrower downwards, and in the second half wider.
    for (const auto& r : early)
        if (width_of_row(r) > 0)
            widths.push_back(width_of_row(r));
    ASSERT_GE(widths.size(), 2u);
    EXPECT_GT(widths.front(), widths.back());

    const auto late = frame(flip, 0.75, {16, 16});
    EXPECT_TRUE(flip.back_side());
    EXPECT_EQ(count_of(late, 'o'), 0);
    widths.clear();
    for (const auto& r : late)
        if (width_of_row(r) > 0)
            widths.push_back(width_of_row(r));
    ASSERT_GE(widths.size(), 2u);
    EXPECT_LT(widths.front(), widths.back());
}

TEST(Transition, flip_draws_only_the_page_and_keeps_the_rest)
{
    FlipTransition flip;
    start(flip, {16, 16});
    const auto rows = frame(flip, 0.4, {16, 16});
    // Unlike the other transitions, the flip does not paint the old picture behind the moving one,
    // so the rows around the page keep the target's pixels.
    EXPECT_EQ(rows[0], std::string(16, '.'));
    EXPECT_GT(count_of(rows, 'o'), 0);
}

// A page under two pixels high used to divide by a zero half height.
TEST(Transition, flip_of_a_picture_under_two_pixels_high_draws_nothing)
{
    FlipTransition flip;
    start(flip, {8, 1});
    EXPECT_EQ(count_of(frame(flip, 0.25, {8, 1}), '.'), 8);
}

// A tall old page makes the projection reach behind the eye; nothing is drawn for it.
TEST(Transition, flip_with_a_degenerate_projection_draws_nothing)
{
    FlipTransition flip;
    // The old picture is 16 times as high as the new one, so the helper, which gives both the same
    // size, cannot be used.
    RenderSurface from = filled({4, 64}, old_colour);
    RenderSurface to = filled({4, 4}, new_colour);
    flip.start(&from, 1, &to);
    EXPECT_EQ(count_of(frame(flip, 0.4, {4, 4}), '.'), 16);
}
