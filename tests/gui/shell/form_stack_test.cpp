/*
 * Drives the form stack by hand: forms are pushed and removed, animation is advanced in chosen
 * steps, and frames are painted into a memory surface whose pixels are compared. The forms are
 * told apart by colour, form_a painting red and form_b green. Between frames the tests read the
 * repaint request, fade level, snapshot and transition, so the order of push, animate and paint is
 * part of what they check. A separate table test covers the colour chosen for a frame time.
 */
#include "gui/graphics/colour.h"
#include "gui/graphics/pixel_ops.h"
#include "platform/fail_switch.h"
#include "shell_fixture.h"

namespace {

using gui::Animate;
using gui::Overlay;
using gui::PreviousPaint;

class FormStackTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        // Made once and reused by paint(), so a test that refuses new memory surfaces later on can
        // still paint.
        frame = platform::create_memory_surface(240, 320);
    }

    // Paints one frame as the full-screen tick would and gives the fade level it used on the
    // screen outside the overlay's box.
    std::uint16_t paint()
    {
        gui::RenderTarget target(*frame);
        app->paint_frame(target);
        return frame->row(5)[5];
    }

    std::unique_ptr<platform::Surface> frame;
    const std::uint16_t red = gui::pack565(200, 40, 40);
    const std::uint16_t green = gui::pack565(40, 200, 40);
};

// The brightness goes through FadeOp first because fade_pixel takes the operation's own level,
// which lets the tests speak in brightness values such as 256 and 128.
std::uint16_t faded(std::uint16_t pixel, int brightness)
{
    return gui::fade_pixel(pixel, gui::FadeOp(brightness).level());
}

TEST_F(FormStackTest, overlay_dims_the_screen_below_in_steps_of_sixteen_and_brightens_back_after)
{
    app->push_form(*form_a, Overlay::no, Animate::no);
    EXPECT_EQ(paint(), red);
    app->push_form(*overlay, Overlay::yes, Animate::no);
    EXPECT_FALSE(form_a->visible());
    // A frame is painted with the current level and the level drops afterwards, so the first frame
    // under the overlay is still at 256. Going 256, 240 and on to 128 gives nine frames for eight
    // steps.
    for (int level = 256; level >= 128; level -= 16) {
        ASSERT_TRUE(app->needs_repaint(PreviousPaint::counts)) << level;
        EXPECT_EQ(paint(), faded(red, level)) << level;
    }
    // One frame more after the last change, then nothing until something changes.
    EXPECT_TRUE(app->needs_repaint(PreviousPaint::counts));
    EXPECT_EQ(paint(), faded(red, 128));
    EXPECT_FALSE(app->needs_repaint(PreviousPaint::counts));

    ASSERT_TRUE(app->remove_form(*overlay, Animate::no));
    EXPECT_TRUE(form_a->visible());
    EXPECT_EQ(app->snapshot().size(), (gui::Pair {0, 0}));
    // The way back starts at 128: the frames at 128, 144 and on to 240 are the eight that differ
    // from red, while the one at 256 equals red and is not counted.
    int dimmed_frames = 0;
    // The limit of 20 ends the loop if the screen stays dimmed, which then shows as a wrong count
    // instead of a hang.
    while (app->needs_repaint(PreviousPaint::counts) && dimmed_frames < 20) {
        if (paint() != red)
            ++dimmed_frames;
    }
    EXPECT_EQ(dimmed_frames, 8);
    EXPECT_EQ(app->fade_level(), 256);
}

TEST_F(FormStackTest, second_overlay_shares_the_snapshot_and_removing_it_shows_the_first_again)
{
    app->push_form(*form_a, Overlay::no, Animate::no);
    app->push_form(*overlay, Overlay::yes, Animate::no);
    paint();
    // Held by reference across the push and the removal, so the later reads see what the
    // application's snapshot contains by then, not a copy from before.
    gui::RenderSurface& snapshot = app->snapshot();
    std::uint16_t under = snapshot.view()->row(5)[5];
    app->push_form(*form_b, Overlay::yes, Animate::no);
    EXPECT_FALSE(overlay->visible());
    EXPECT_EQ(snapshot.view()->row(5)[5], under);
    ASSERT_TRUE(app->remove_form(*form_b, Animate::no));
    EXPECT_TRUE(overlay->visible());
    EXPECT_EQ(app->top_form(), overlay.get());
    EXPECT_EQ(snapshot.view()->row(5)[5], under);
}

TEST_F(FormStackTest, plain_push_and_remove_with_transition_take_over_painting_until_they_end)
{
    app->push_form(*form_a, Overlay::no, Animate::no);
    paint();
    app->push_form(*form_b, Overlay::no, Animate::yes);
    ASSERT_NE(app->transition(), nullptr);
    EXPECT_TRUE(form_b->visible());
    EXPECT_FALSE(form_a->visible());
    // A step of 0.05 leaves the transition running; the two steps of 0.1 further down finish it.
    app->animate(0.05);
    ASSERT_NE(app->transition(), nullptr);
    paint();
    bool saw_red = false;
    bool saw_green = false;
    // The whole row is searched because the place where the two pictures meet depends on the
    // progress. One exact match for each colour is enough.
    for (int x = 0; x < 240; ++x) {
        saw_red |= frame->row(160)[x] == red;
        saw_green |= frame->row(160)[x] == green;
    }
    EXPECT_TRUE(saw_red && saw_green) << "a frame in the middle shows both forms";
    app->animate(0.1);
    app->animate(0.1);
    EXPECT_EQ(app->transition(), nullptr);
    EXPECT_EQ(paint(), green);

    ASSERT_TRUE(app->remove_form(*form_b, Animate::yes));
    ASSERT_NE(app->transition(), nullptr);
    // Removal plays in direction -1. Visibility has already passed to the form below while the
    // pictures are still moving.
    EXPECT_EQ(app->transition()->direction(), -1);
    EXPECT_TRUE(form_a->visible());
    EXPECT_FALSE(form_b->visible());
    app->animate(0.1);
    app->animate(0.1);
    EXPECT_EQ(app->transition(), nullptr);
    EXPECT_EQ(paint(), red);
}

// Starting a transition makes no new full-screen surface once one has run: with new surfaces
// refused, the next push and removal still play with both pictures, and an idle transition
// is empty all the same.
TEST_F(FormStackTest, transitions_after_the_first_play_in_the_memory_of_the_last)
{
    app->push_form(*form_a, Overlay::no, Animate::no);
    paint();
    // A failed ASSERT in here leaves only the lambda, so the test itself goes on after it.
    auto play_to_the_end = [this] {
        app->animate(0.1);
        app->animate(0.1);
        ASSERT_EQ(app->transition(), nullptr);
    };
    // One push and one removal run while surfaces can still be made, so both directions have been
    // played before creation is refused.
    app->push_form(*form_b, Overlay::no, Animate::yes);
    play_to_the_end();
    paint();
    ASSERT_TRUE(app->remove_form(*form_b, Animate::yes));
    play_to_the_end();
    paint();

    const gui::Pair screen {app->client_rect().width, app->client_rect().height};
    platform::ScopedFailure no_new_surfaces("CreateMemorySurface");
    // The second round starts from the memory left by a round that itself had to do without new
    // surfaces.
    for (int round = 0; round < 2; ++round) {
        app->push_form(*form_b, Overlay::no, Animate::yes);
        ASSERT_NE(app->transition(), nullptr);
        EXPECT_EQ(app->transition()->from().size(), screen);
        EXPECT_EQ(app->transition()->to().size(), screen);
        app->animate(0.05);
        paint();
        EXPECT_EQ(frame->row(160)[0], green) << "the new form comes in from the left";
        EXPECT_EQ(frame->row(160)[239], red) << "the old form still shows at the right";
        play_to_the_end();
        EXPECT_EQ(paint(), green);

        ASSERT_TRUE(app->remove_form(*form_b, Animate::yes));
        ASSERT_NE(app->transition(), nullptr);
        EXPECT_EQ(app->transition()->from().size(), screen);
        EXPECT_EQ(app->transition()->to().size(), screen);
        play_to_the_end();
        EXPECT_EQ(paint(), red);
    }
}

TEST_F(FormStackTest, removing_a_plain_form_under_an_overlay_snapshots_the_plain_form_below)
{
    app->push_form(*form_a, Overlay::no, Animate::no);
    app->push_form(*overlay, Overlay::yes, Animate::no);
    app->push_form(*form_b, Overlay::no, Animate::no);
    // The plain form on top drops the snapshot, so the removal has to build it again. It must look
    // past the overlay, which is on top once more, to form_a. The stored pixel is plain red
    // because dimming is applied when a frame is painted.
    EXPECT_EQ(app->snapshot().size(), (gui::Pair {0, 0}));
    ASSERT_TRUE(app->remove_form(*form_b, Animate::no));
    EXPECT_EQ(app->top_form(), overlay.get());
    ASSERT_NE(app->snapshot().view(), nullptr);
    EXPECT_EQ(app->snapshot().view()->row(5)[5], red);
}

// Mended fault: the transition took the snapshot's pixels, so once it ended the overlay stood
// on the plain background instead of the dimmed form below.
TEST_F(FormStackTest, animated_removal_down_to_an_overlay_keeps_the_snapshot_for_after_the_transition)
{
    app->push_form(*form_a, Overlay::no, Animate::no);
    app->push_form(*overlay, Overlay::yes, Animate::no);
    app->push_form(*form_b, Overlay::no, Animate::no);
    ASSERT_TRUE(app->remove_form(*form_b, Animate::yes));
    ASSERT_NE(app->transition(), nullptr);
    app->animate(0.1);
    app->animate(0.1);
    ASSERT_EQ(app->transition(), nullptr);
    ASSERT_NE(app->snapshot().view(), nullptr);
    EXPECT_EQ(app->snapshot().view()->row(5)[5], red);
    // Read before paint(), because painting can move the level one step on and the expected pixel
    // would then no longer match.
    int level = app->fade_level(); // the level the next frame dims with
    EXPECT_EQ(paint(), faded(red, level));
}

TEST_F(FormStackTest, removing_below_the_top_hides_only_that_form_and_unknown_forms_change_nothing)
{
    app->push_form(*form_a, Overlay::no, Animate::no);
    app->push_form(*form_b, Overlay::no, Animate::no);
    // Painting until nothing is pending gives the next check its meaning: a repaint request seen
    // after the failed removal can only come from that removal.
    while (app->needs_repaint(PreviousPaint::counts))
        paint();
    EXPECT_FALSE(app->remove_form(*overlay, Animate::yes));
    EXPECT_FALSE(app->needs_repaint(PreviousPaint::counts)) << "a failed removal does not ask for a repaint";
    // form_a is hidden beneath form_b, so the visible picture stays the same and no transition
    // starts although one is asked for.
    ASSERT_TRUE(app->remove_form(*form_a, Animate::yes));
    EXPECT_EQ(app->transition(), nullptr);
    EXPECT_EQ(app->top_form(), form_b.get());
    EXPECT_TRUE(form_b->visible());
    EXPECT_EQ(app->form_count(), 1u);
}

TEST_F(FormStackTest, input_reaches_only_the_top_form_and_is_dropped_without_forms)
{
    // With no form on the stack these two must vanish. If they were kept for the first form,
    // form_a would not be empty at the end.
    app->dispatch_key({gui::key::enter, 1, 1});
    app->dispatch_char(u"x");
    app->push_form(*form_a, Overlay::no, Animate::no);
    app->push_form(*overlay, Overlay::yes, Animate::no);
    app->dispatch_key({gui::key::enter, 1, 1});
    app->dispatch_char(u"x");
    gui::PointerEvent press;
    press.x = 100;
    press.y = 100;
    press.down = 1;
    app->dispatch_pointer(press);
    EXPECT_EQ(overlay->keys.size(), 1u);
    EXPECT_EQ(overlay->chars, u"x");
    EXPECT_EQ(overlay->pointer.size(), 1u);
    EXPECT_TRUE(form_a->keys.empty());
    EXPECT_TRUE(form_a->chars.empty());
}

} // namespace

namespace {

TEST(FrameTimeColour, runs_from_green_through_yellow_to_red)
{
    // Red rises from 64 to 255 between 20 and 40 ms, then green falls from 255 to 64 between 40
    // and 60 ms. Halfway, at 30 ms, 64 + 191 / 2 is 159.5 and is cut to 159; 50 ms gives the same
    // for green. Times outside 20 to 60 ms keep the end colours. The fourth component is not
    // compared.
    struct Case {
        double ms;
        gui::Colour colour;
    } cases[] = {{10, {64, 255, 64, 255}}, {20, {64, 255, 64, 255}}, {30, {159, 255, 64, 255}},
        {40, {255, 255, 64, 255}}, {50, {255, 159, 64, 255}}, {60, {255, 64, 64, 255}},
        {90, {255, 64, 64, 255}}};
    for (const auto& c : cases) {
        gui::Colour got = gui::frame_time_colour(c.ms);
        EXPECT_EQ(got.r, c.colour.r) << c.ms;
        EXPECT_EQ(got.g, c.colour.g) << c.ms;
        EXPECT_EQ(got.b, c.colour.b) << c.ms;
    }
}

} // namespace
