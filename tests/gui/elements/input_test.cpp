/*
 * Checks which child of a root receives pointer and key events. A press is offered from the
 * topmost child down and captures the child that takes it; moves and the release then go to that
 * child wherever they happen, until the release, a cancel or its removal ends the capture. Keys
 * ignore position and walk the children from first to last. Probes record what they get and answer
 * as their flags say.
 */
#include "probe.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

using test::press;
using test::Probe;
using test::release;

// Two overlapping children: a at (0,0)-(50,50), b at (25,25)-(75,75), b drawn on top.
class InputRouting : public ::testing::Test {
protected:
    // Hit tests use the positions worked out by the layout, so the root is placed before any
    // press.
    void SetUp() override { test::place(root, {100, 100}); }

    Element root;
    // Declared after the root because the initialisers insert into it, and before b because
    // insertion order decides which one is on top.
    Probe& a = test::add(root, std::make_unique<Probe>(Pair {0, 0}, Pair {50, 50}));
    Probe& b = test::add(root, std::make_unique<Probe>(Pair {25, 25}, Pair {50, 50}));
};

TEST_F(InputRouting, the_later_of_two_overlapping_children_gets_the_press_first)
{
    EXPECT_TRUE(root.mouse_button(press(30, 30)));
    EXPECT_EQ(b.buttons.size(), 1u);
    EXPECT_TRUE(a.buttons.empty());
    EXPECT_EQ(root.captured(), &b);
}

TEST_F(InputRouting, a_taken_press_binds_moves_and_the_release_to_that_child)
{
    root.mouse_button(press(30, 30));
    // This point lies in a but outside b, and the release point lies outside both, so only the
    // capture can bring them to b.
    EXPECT_TRUE(root.mouse_move(press(5, 5)));
    EXPECT_TRUE(root.mouse_button(release(99, 99)));
    EXPECT_EQ(b.moves.size(), 1u);
    EXPECT_EQ(b.buttons.size(), 2u);
    EXPECT_TRUE(a.moves.empty() && a.buttons.empty());
    EXPECT_EQ(root.captured(), nullptr);
    // After the release the next press is hit-tested again.
    root.mouse_button(press(10, 10));
    EXPECT_EQ(a.buttons.size(), 1u);
    // The new capture belongs to a, so b must still hold just the one move from its own capture.
    EXPECT_FALSE(root.mouse_move(press(1, 1)) && b.moves.size() != 1u);
}

TEST_F(InputRouting, moves_reach_nobody_while_nothing_holds_the_pointer)
{
    EXPECT_FALSE(root.mouse_move(press(30, 30)));
    EXPECT_TRUE(a.moves.empty() && b.moves.empty());
}

TEST_F(InputRouting, presses_outside_or_on_hidden_disabled_or_declining_children_pass_on)
{
    EXPECT_FALSE(root.mouse_button(press(90, 5)));
    EXPECT_EQ(root.captured(), nullptr);

    b.set_enabled(false);
    root.mouse_button(press(30, 30));
    EXPECT_TRUE(b.buttons.empty());
    EXPECT_EQ(a.buttons.size(), 1u);
    // Without this release a would keep the capture and the next press would not be hit-tested.
    root.mouse_button(release(30, 30));

    b.set_enabled(true);
    b.set_visible(false);
    root.mouse_button(press(30, 30));
    EXPECT_TRUE(b.buttons.empty());
    root.mouse_button(release(30, 30));

    b.set_visible(true);
    b.takes_pointer = false;
    a.takes_pointer = false;
    EXPECT_FALSE(root.mouse_button(press(30, 30)));
    // The first press b has received in this test: it was skipped while disabled and while hidden,
    // but is asked here and declines, after which a declines too.
    EXPECT_EQ(b.buttons.size(), 1u);
    EXPECT_EQ(root.captured(), nullptr);
}

TEST_F(InputRouting, a_child_of_a_disabled_parent_is_not_asked)
{
    auto group = std::make_unique<Element>();
    Element& parent = test::add(root, std::move(group));
    Probe& inner = test::add(parent, std::make_unique<Probe>(Pair {80, 80}, Pair {10, 10}));
    // The new group and its child have no place yet, so the tree is laid out again.
    test::place(root, {100, 100});
    parent.set_enabled(false);
    EXPECT_FALSE(inner.is_enabled());
    EXPECT_FALSE(root.mouse_button(press(85, 85)));
    EXPECT_TRUE(inner.buttons.empty());
}

TEST_F(InputRouting, hiding_an_element_cancels_the_capture_of_its_child)
{
    root.mouse_button(press(30, 30));
    root.set_visible(false);
    // The press plus one made-up release. The cancel carries no position and is marked as
    // cancelled, so a child can tell it from a real release.
    ASSERT_EQ(b.buttons.size(), 2u);
    const PointerEvent& cancel = b.buttons.back();
    EXPECT_EQ(cancel.x, 0);
    EXPECT_EQ(cancel.y, 0);
    EXPECT_EQ(cancel.down, 0);
    EXPECT_EQ(cancel.cancelled, 1);
    EXPECT_EQ(root.captured(), nullptr);
}

TEST_F(InputRouting, keys_go_first_to_last_skipping_only_children_whose_own_flag_hides_them)
{
    a.set_enabled(false);
    EXPECT_FALSE(root.on_key({gui::key::w, 1, 1}));
    EXPECT_EQ(a.keys, std::vector<int> {gui::key::w}) << "a disabled child still receives keys";
    EXPECT_EQ(b.keys, std::vector<int> {gui::key::w});

    a.set_visible(false);
    a.takes_keys = true;
    b.takes_keys = true;
    EXPECT_TRUE(root.on_key({gui::key::down, 1, 1}));
    // Still the single key from before: a is hidden by its own flag, so the walk skips it and b
    // takes the key.
    EXPECT_EQ(a.keys.size(), 1u);
    EXPECT_EQ(b.keys.back(), gui::key::down);

    a.set_visible(true);
    EXPECT_TRUE(root.on_key({gui::key::esc, 1, 1}));
    EXPECT_EQ(a.keys.back(), gui::key::esc);
    EXPECT_EQ(b.keys.back(), gui::key::down) << "the first child that takes a key ends the walk";
    // The probes do not override on_char, so this shows the answer of a plain element.
    EXPECT_FALSE(root.on_char(u"x"));
}

TEST_F(InputRouting, removing_the_captured_child_ends_the_capture)
{
    root.mouse_button(press(30, 30));
    std::unique_ptr<Element> taken = root.take_child(&b);
    EXPECT_EQ(taken.get(), &b);
    EXPECT_EQ(root.captured(), nullptr);
    // Taking a child out changes what the parent has to arrange, so a layout is asked for.
    EXPECT_TRUE(root.layout_pending());
    EXPECT_EQ(root.child_count(), 1u);
}

} // namespace
} // namespace gui
