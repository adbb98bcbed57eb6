/*
 * Checks what elements draw, mostly by rendering into small 16-bit surfaces and reading pixels
 * back. The skin tests also look at the drawing operation that an element picked from its
 * attributes. The cache and dirty flag tests follow one cycle: a change marks an element and its
 * ancestors dirty, rendering paints and clears the mark, and a clean cached element is copied
 * without painting. Layout has to run before rendering, so the trees are placed first.
 */
#include "element_fixture.h"
#include "gui/graphics/mask_op.h"
#include "probe.h"

namespace gui {
namespace {

// Does no range check, so the point has to lie inside the surface.
std::uint16_t pixel(const RenderSurface& surface, int x, int y)
{
    return surface.view()->row(y)[x];
}

// Gives the surface a known background, so that pixels left alone can be told from painted ones.
void clear(RenderSurface& surface, std::uint16_t colour)
{
    surface.fill({0, 0}, surface.size(), SolidFillOp(colour));
}

class SkinKinds : public test::ElementSkinTest { };

TEST_F(SkinKinds, a_cache_draws_through_a_copy_or_the_alpha_of_cache_alpha_and_is_off_at_0)
{
    Element root;
    ASSERT_TRUE(root.load_from_skin(*skin, u"Caches"));
    Element& copy = part(root, u"copy");
    EXPECT_TRUE(copy.cache());
    EXPECT_NE(dynamic_cast<const CopyOp*>(copy.cache_op()), nullptr);
    auto* alpha = dynamic_cast<const AlphaOp*>(part(root, u"alpha").cache_op());
    // Stops the test when the operation is of another kind, before the pointer is used.
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->level(), 2);
    EXPECT_FALSE(part(root, u"none").cache());
    EXPECT_EQ(part(root, u"none").cache_op(), nullptr);
}

TEST_F(SkinKinds, a_colour_element_fills_its_colour_and_does_not_draw_its_children)
{
    Element root;
    ASSERT_TRUE(root.load_from_skin(*skin, u"Tree"));
    auto& colour = part<ColorElement>(root, u"b");
    // In the 5-6-5 split this value is red 1, green 5 and blue 3.
    EXPECT_EQ(pack565(colour.color()), 0x08A3);

    auto& inner = test::add(colour, std::make_unique<ColorElement>());
    // White would show up as 0xFFFF below if the children were drawn.
    inner.set_color({255, 255, 255, 255});
    // Lies over the whole element and takes presses, which gives the pointer check at the end
    // something to hit.
    test::add(colour, std::make_unique<test::Probe>(Pair {0, 0}, Pair {8, 4}));
    test::place(colour, {8, 4});
    RenderSurface target({8, 4});
    clear(target, 0);
    colour.render(target, {0, 0});
    EXPECT_EQ(pixel(target, 0, 0), 0x08A3);
    EXPECT_EQ(pixel(target, 7, 3), 0x08A3);
    // The children are not drawn but still take the pointer.
    EXPECT_TRUE(colour.mouse_button(test::press(1, 1)));
}

TEST_F(SkinKinds, an_image_uses_a_mask_only_of_the_source_size_and_grows_to_its_picture_when_asked)
{
    Element root;
    ASSERT_TRUE(root.load_from_skin(*skin, u"Images"));
    auto* other = dynamic_cast<const AlphaOp*>(part<ImageElement>(root, u"other_mask").op());
    ASSERT_NE(other, nullptr);
    // A mask whose size differs from the source is not used, and the image falls back to plain
    // alpha drawing.
    EXPECT_EQ(other->level(), 2);
    EXPECT_NE(dynamic_cast<const MaskOp*>(part<ImageElement>(root, u"same_mask").op()), nullptr);

    auto& grow = part<ImageElement>(root, u"grow");
    // The fixture's source picture is 4 by 4. The width is that of the picture, while the height
    // stays at 9: growing raises a range to the picture but does not lower it.
    EXPECT_EQ(grow.get_width_range(), (SizeRange {4, 4}));
    EXPECT_EQ(grow.get_height_range(), (SizeRange {9, 9}));
    auto& fixed = part<ImageElement>(root, u"fixed");
    EXPECT_EQ(fixed.get_width_range(), (SizeRange {2, 2}));
}

TEST_F(SkinKinds, setting_an_equal_image_changes_nothing_and_a_new_one_relayouts_a_growing_image)
{
    Element root;
    ASSERT_TRUE(root.load_from_skin(*skin, u"Images"));
    test::place(root, {20, 20});
    RenderSurface nowhere;
    // Clears the dirty flags, so a later mark can only come from set_image.
    root.render(nowhere, {0, 0});
    auto& grow = part<ImageElement>(root, u"grow");
    Picture same = grow.image();
    grow.set_image(same);
    EXPECT_FALSE(root.dirty());
    EXPECT_FALSE(root.layout_pending());
    // An empty picture differs from the current one and changes the measured size, so a growing
    // image has to ask for a layout.
    grow.set_image(Picture());
    EXPECT_TRUE(root.layout_pending());
}

TEST_F(SkinKinds, a_progress_line_takes_the_value_share_of_the_room_its_borders_leave)
{
    Element root;
    ASSERT_TRUE(root.load_from_skin(*skin, u"Progress"));
    auto& bar = part<ProgressElement>(root, u"bar");
    ASSERT_NE(bar.line(), nullptr);
    bar.set_value(0.5);
    root.place_x(10, 100);
    root.place_y(0, 10);
    // The bar starts at 10 and the line's border adds 2. The borders leave 96 of the 100, and half
    // of that is the 48 below.
    EXPECT_EQ(bar.line()->position().x, 12);
    EXPECT_EQ(bar.line()->size().x, 48);
    EXPECT_EQ(bar.line()->size().y, 10);

    bar.set_value(0.001);
    // The value acts on the line during layout, so the root is placed again. A share of 0.001 is
    // under one pixel and gives width 0.
    test::place(root, {100, 10});
    EXPECT_EQ(bar.line()->size().x, 0);
}

TEST(ProgressValue, values_are_clamped_and_an_unchanged_value_requests_no_layout)
{
    ProgressElement bar;
    bar.set_value(1.5);
    EXPECT_EQ(bar.value(), 1.0);
    bar.set_value(-0.2);
    EXPECT_EQ(bar.value(), 0.0);
    // Settles the pending layout, so the check after the equal value starts clean.
    test::place(bar, {10, 10});
    bar.set_value(0.0);
    EXPECT_FALSE(bar.layout_pending());
    // Without a line the children are laid out as in a plain element.
    auto& child = test::add(bar, std::make_unique<Element>());
    test::place(bar, {10, 10});
    EXPECT_EQ(child.size(), (Pair {10, 10}));
}

TEST(RenderCache, a_cached_element_paints_once_into_its_cache_and_blits_it_while_clean)
{
    Element root;
    test::Probe& cached = test::add(root, std::make_unique<test::Probe>(Pair {2, 1}, Pair {4, 2}));
    cached.set_cache(true);
    cached.set_cache_op(std::make_unique<KeyCopyOp>());
    auto& fill = test::add(cached, std::make_unique<ColorElement>());
    fill.set_color({255, 255, 255, 255});
    // Keeps the fill one pixel wide at the left edge, which leaves the rest of the cache
    // unpainted.
    fill.set_anchor_x(Anchor::min_side_no_size);
    fill.set_design_size({1, 1});
    test::place(root, {8, 4});

    RenderSurface target({8, 4});
    clear(target, 0x1234);
    root.render(target, {0, 0});
    EXPECT_EQ(cached.paints, 1);
    EXPECT_EQ(cached.cache_surface().size(), (Pair {4, 2}));
    EXPECT_EQ(pixel(target, 2, 1), 0xFFFF);
    // The rest of the cache is the transparent key, which a key copy leaves alone.
    EXPECT_EQ(pixel(target, 3, 1), 0x1234);
    EXPECT_EQ(pixel(target, 1, 1), 0x1234);

    root.render(target, {0, 0});
    // The second frame only copies the cache, so the count of paints does not move.
    EXPECT_EQ(cached.paints, 1);
    // The change is made in a child, yet the cached ancestor must become dirty, or it would go on
    // showing the old white pixel.
    fill.set_color({0, 0, 0, 255});
    root.render(target, {0, 0});
    EXPECT_EQ(cached.paints, 2);
    // Black reaches the target, so it is not the transparent key.
    EXPECT_EQ(pixel(target, 2, 1), 0x0000);

    cached.set_visible(false);
    EXPECT_EQ(cached.cache_surface().size(), (Pair {0, 0})) << "a hidden element frees its cache";
}

TEST(RenderCache, an_element_hidden_by_its_own_flag_draws_nothing_and_stays_dirty)
{
    test::Probe element({0, 0}, {4, 4});
    element.set_visible(false);
    RenderSurface target({4, 4});
    element.render(target, {0, 0});
    EXPECT_EQ(element.paints, 0);
    // The mark survives because nothing was painted; the element is then drawn once it is shown.
    EXPECT_TRUE(element.dirty());
}

TEST(ClipElements, children_are_clipped_to_the_clip_rectangle)
{
    Element root;
    auto& clip = test::add(root, std::make_unique<ClipElement>());
    clip.set_anchor_x(Anchor::min_side_no_size);
    clip.set_border_min({2, 0});
    clip.set_design_size({3, 0});
    auto& fill = test::add(clip, std::make_unique<ColorElement>());
    fill.set_color({255, 255, 255, 255});
    fill.set_anchor_x(Anchor::min_side_no_size);
    // The fill starts at 2 - 2 = 0 and is 8 wide, so it would cover the whole row. The clip runs
    // from 2 to 5 and lets only pixels 2, 3 and 4 through.
    fill.set_border_min({-2, 0});
    fill.set_design_size({8, 0});
    test::place(root, {8, 2});

    RenderSurface target({8, 2});
    clear(target, 0);
    root.render(target, {0, 0});
    std::vector<std::uint16_t> row(target.view()->row(0), target.view()->row(0) + 8);
    EXPECT_EQ(row, (std::vector<std::uint16_t> {0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0}));
    EXPECT_EQ(target.clip_max(), (Pair {8, 2})) << "the clip is restored";
}

TEST_F(SkinKinds, hiding_while_showing_reverses_the_animation_and_hides_at_once)
{
    Element root;
    ASSERT_TRUE(root.load_from_skin(*skin, u"Animated"));
    // An animation name that is not known leaves the element without a transition instead of
    // failing the load.
    EXPECT_EQ(part(root, u"unknown").visibility_animation(), nullptr);
    Element& panel = part(root, u"panel");
    ASSERT_NE(panel.visibility_animation(), nullptr);
    test::place(root, {8, 4});

    panel.show_animated(false);
    // The same transition object serves each later call, so the reference stays good through the
    // reversals below.
    Transition& animation = *panel.visibility_animation();
    EXPECT_EQ(animation.direction(), -1);
    // The flag changes at once while the transition still plays, so a panel on its way out no
    // longer takes presses.
    EXPECT_FALSE(panel.visible());
    EXPECT_FALSE(root.mouse_button(test::press(1, 1)));

    panel.show_animated(true);
    EXPECT_EQ(animation.direction(), 1);
    EXPECT_TRUE(panel.visible());
    // Moves the transition part of the way, so that a turn in the middle can be told from a
    // restart.
    root.life_cycle(0.05);
    double midway = animation.progress();
    panel.show_animated(false);
    EXPECT_EQ(animation.direction(), -1);
    EXPECT_EQ(animation.progress(), midway) << "the play turns around where it stands";
    EXPECT_FALSE(panel.visible());

    // While the transition runs it is drawn in place of the element, which stays dirty.
    RenderSurface target({8, 4});
    root.render(target, {0, 0});
    EXPECT_TRUE(panel.dirty());
    // Limits the wait to ten frames, so a transition that does not end fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 10 && animation.direction() != 0; ++i)
        root.life_cycle(0.05);
    EXPECT_EQ(animation.direction(), 0);
}

} // namespace
} // namespace gui
