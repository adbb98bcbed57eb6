/*
 * Checks how an element tree is built from a skin, how ids are looked up in it, and how visibility
 * and ownership pass between parents and children. The loading tests go through the registry of
 * node kinds that the fixture fills for each test, so they may remove kinds without harming later
 * ones. The remaining tests build small trees by hand and use probes to count the visibility calls
 * that arrive.
 */
#include "element_fixture.h"
#include "gui/skin/pelkor.h"
#include "probe.h"

namespace gui {
namespace {

class ElementLoading : public test::ElementSkinTest { };

TEST_F(ElementLoading, a_tree_loads_its_attributes_and_its_children_by_kind_in_order)
{
    Element root;
    ASSERT_TRUE(root.load_from_skin(*skin, u"Tree"));
    EXPECT_EQ(root.id(), u"root");
    EXPECT_EQ(root.anchor_x(), Anchor::min_side);
    EXPECT_EQ(root.anchor_y(), Anchor::both_side) << "\"center\" is not an anchor name";
    EXPECT_EQ(root.border_min(), (Pair {1, 2}));
    EXPECT_EQ(root.design_size(), (Pair {30, 40}));
    EXPECT_EQ(root.border_max(), (Pair {3, 4}));
    // Stops the test on a wrong count, since the lines below index the children directly.
    ASSERT_EQ(root.child_count(), 4u);
    EXPECT_EQ(root.child(0)->id(), u"a");
    EXPECT_NE(dynamic_cast<ColorElement*>(root.child(1)), nullptr);
    EXPECT_EQ(part<TextElement>(root, u"label").text(), u"Slide to unlock");
    EXPECT_EQ(part<TextElement>(root, u"plain").text(), u"Just text");
    EXPECT_EQ(part<TextElement>(root, u"plain").halign(), HAlign::center)
        << "lower-case \"left\" is no alignment";
    EXPECT_EQ(root.child(0)->parent(), &root);
}

TEST_F(ElementLoading, loading_again_replaces_the_children_and_a_missing_node_keeps_them)
{
    Element root;
    ASSERT_TRUE(root.load_from_skin(*skin, u"Tree"));
    // A second load must leave four children, not eight. The failed load that follows returns
    // false and leaves them untouched.
    ASSERT_TRUE(root.load_from_skin(*skin, u"Tree"));
    EXPECT_EQ(root.child_count(), 4u);
    EXPECT_FALSE(root.load_from_skin(*skin, u"Nowhere"));
    EXPECT_EQ(root.child_count(), 4u);
}

TEST_F(ElementLoading, an_unregistered_kind_raises_and_keeps_the_children_loaded_before_it)
{
    unregister_node_type(u"text");
    // Removing a kind that is already gone has to be harmless.
    unregister_node_type(u"text");
    Element root;
    try {
        root.load_from_skin(*skin, u"Unregistered");
        FAIL() << "no exception";
    } catch (const pelkor::NodeNotRegistered& e) {
        EXPECT_EQ(e.kind_name, u"text");
    }
    // Loading works child by child with no rollback: what came before the unknown kind stays in
    // the tree, and what came after it is not reached.
    EXPECT_NE(root.find(u"ok"), nullptr);
    EXPECT_EQ(root.find(u"never"), nullptr);

    try {
        root.load_from_skin(*skin, u"Untyped");
        FAIL() << "no exception";
    } catch (const pelkor::NodeNotRegistered& e) {
        // A node without a type is reported like an unknown kind, with an empty name.
        EXPECT_EQ(e.kind_name, u"");
    }
}

TEST_F(ElementLoading, registering_a_kind_twice_raises_and_keeps_the_first_creator)
{
    try {
        register_node_type(u"node", create_color_element);
        FAIL() << "no exception";
    } catch (const pelkor::NodeAlreadyRegistered& e) {
        EXPECT_EQ(e.kind_name, u"node");
    }
    // If the second registration had replaced the first, this would create a colour element and
    // the cast would succeed.
    EXPECT_EQ(dynamic_cast<ColorElement*>(create_element_by_type(u"node").get()), nullptr);
}

TEST(ElementFind, find_prefers_direct_children_then_depth_first_and_never_itself)
{
    Element root;
    root.set_id(u"x");
    Element& first = test::add(root, std::make_unique<Element>());
    Element& deep = test::add(first, std::make_unique<Element>());
    deep.set_id(u"shared");
    Element& second = test::add(root, std::make_unique<Element>());
    second.set_id(u"shared");
    Element& third = test::add(root, std::make_unique<Element>());
    Element& nested = test::add(third, std::make_unique<Element>());
    nested.set_id(u"only_deep");
    // Added last but placed under the first child, so tree order and creation order differ for the
    // id it shares with the nested element.
    Element& deeper = test::add(first, std::make_unique<Element>());
    deeper.set_id(u"only_deep");

    EXPECT_EQ(root.find(u"x"), nullptr);
    // A depth-first walk alone would meet the deep element under the first child before this one;
    // direct children are checked first.
    EXPECT_EQ(root.find(u"shared"), &second);
    // No direct child has this id, so the walk goes down the first child before it reaches the
    // third.
    EXPECT_EQ(root.find(u"only_deep"), &deeper);
    EXPECT_EQ(root.find(u"SHARED"), nullptr);
}

TEST(ElementFlags, setting_the_visibility_already_held_changes_nothing)
{
    test::Probe parent({0, 0}, {10, 10});
    test::Probe& child = test::add(parent, std::make_unique<test::Probe>(Pair {0, 0}, Pair {5, 5}));
    RenderSurface nowhere;
    // Rendering clears the dirty flag even when the surface is empty, which gives the checks below
    // a known start.
    parent.render(nowhere, {0, 0});
    ASSERT_FALSE(parent.dirty());
    child.set_visible(true);
    EXPECT_FALSE(parent.dirty());
    EXPECT_EQ(parent.child_visibility_calls, 0);
    child.set_visible(false);
    EXPECT_TRUE(parent.dirty());
    EXPECT_EQ(parent.child_visibility_calls, 1);
    EXPECT_EQ(child.visibility_calls, std::vector<bool> {false});
}

TEST(ElementFlags, hiding_a_parent_reaches_the_inherited_flags_and_new_children_inherit_silently)
{
    test::Probe parent({0, 0}, {10, 10});
    test::Probe& child = test::add(parent, std::make_unique<test::Probe>(Pair {0, 0}, Pair {5, 5}));
    parent.set_visible(false);
    // The child's own flag is untouched; is_visible also takes the inherited flag into account, so
    // the two answers differ here.
    EXPECT_TRUE(child.visible());
    EXPECT_FALSE(child.is_visible());
    EXPECT_EQ(child.visibility_calls, std::vector<bool> {false});

    test::Probe& late = test::add(parent, std::make_unique<test::Probe>(Pair {0, 0}, Pair {5, 5}));
    EXPECT_FALSE(late.inherited_visible());
    // The late child takes over the hidden state on insertion, but its hook is not called because
    // nothing changed for it.
    EXPECT_TRUE(late.visibility_calls.empty());

    // A child hidden by its own flag gets no call when only the parent changes back.
    late.set_visible(false);
    parent.set_visible(true);
    EXPECT_EQ(child.visibility_calls, (std::vector<bool> {false, true}));
    EXPECT_TRUE(late.visibility_calls.empty());
}

TEST(ElementFlags, destroying_a_child_detaches_it_from_its_parent)
{
    Element root;
    Element& child = test::add(root, std::make_unique<Element>());
    std::unique_ptr<Element> owned = root.take_child(&child);
    EXPECT_EQ(root.child_count(), 0u);
    EXPECT_EQ(owned->parent(), nullptr);
    // The element no longer belongs to this root, so asking for it again yields null rather than a
    // second owner.
    EXPECT_EQ(root.take_child(owned.get()), nullptr);
}

} // namespace
} // namespace gui
