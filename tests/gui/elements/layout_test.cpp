/*
 * Checks how elements are measured and placed. Measuring runs upward: a parent's range is built
 * from its own design size and from those children whose anchor counts, and is kept until
 * something below changes. Placing runs downward, one axis at a time: each child gets its offset
 * and size from its anchor, its borders and the room of the parent, and subtrees where nothing
 * changed are skipped.
 */
#include "gui/elements/listeners.h"
#include "probe.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

TEST(Anchors, a_child_is_sized_and_placed_by_its_anchor_and_borders)
{
    struct Case {
        const char* what;
        Anchor anchor;
        int border_min;
        int preferred;
        int border_max;
        int parent;
        int offset;
        int size;
    };
    // Both sides fill what the borders leave, 100 - 10 - 20 = 70, and stop at 0 when the parent is
    // too narrow. Centre gives (100 - 30) / 2 = 35. Max side counts from the far end, 100 - 10 -
    // 40 = 50, and shrinks to 30 - 10 = 20 in a parent of 30. Min side cuts 200 down to 95, while
    // min side without size keeps its 300 and runs over the edge.
    const Case cases[] = {
        {"both sides", Anchor::both_side, 10, 5, 20, 100, 10, 70},
        {"both sides, narrow parent", Anchor::both_side, 10, 5, 20, 25, 10, 0},
        {"centre", Anchor::center, 0, 30, 0, 100, 35, 30},
        {"centre, narrow parent", Anchor::center, 0, 30, 0, 25, 0, 25},
        {"max side", Anchor::max_side, 0, 40, 10, 100, 50, 40},
        {"max side, narrow parent", Anchor::max_side, 0, 40, 10, 30, 0, 20},
        {"min side", Anchor::min_side, 5, 200, 0, 100, 5, 95},
        {"ratio", Anchor::ratio, 5, 200, 5, 100, 5, 90},
        {"min side, no size", Anchor::min_side_no_size, 7, 300, 0, 100, 7, 300},
        {"max side, no size", Anchor::max_side_no_size, 0, 30, 10, 100, 60, 30},
        {"both sides, no size", Anchor::both_side_no_size, 10, 300, 20, 100, 10, 70},
    };
    for (const Case& c : cases) {
        Element parent;
        test::Probe& child
            = test::add(parent, std::make_unique<test::Probe>(Pair {0, 0}, Pair {c.preferred, 0}));
        // Replaces the anchor and borders that the probe's constructor chose; only its design size
        // is kept, as the preferred width.
        child.set_anchor_x(c.anchor);
        child.set_border_min({c.border_min, 0});
        child.set_border_max({c.border_max, 0});
        // The large origin shows that child positions include the parent's own position rather
        // than being relative to it.
        parent.place_x(1000, c.parent);
        EXPECT_EQ(child.position().x, 1000 + c.offset) << c.what;
        EXPECT_EQ(child.size().x, c.size) << c.what;
    }
}

TEST(Measure, borders_count_and_children_without_size_never_widen_their_parent)
{
    Element parent;
    parent.set_design_size({50, 20});
    EXPECT_EQ(parent.get_width_range(), (SizeRange {50, 50}));
    EXPECT_EQ(parent.get_height_range(), (SizeRange {20, 20}));

    test::Probe& wide = test::add(parent, std::make_unique<test::Probe>(Pair {0, 0}, Pair {300, 10}));
    // A probe starts with an anchor that has no size, so its 300 does not count and the parent
    // keeps 50.
    EXPECT_EQ(parent.get_width_range(), (SizeRange {50, 50}));

    wide.set_anchor_x(Anchor::min_side);
    wide.set_border_min({4, 0});
    wide.set_border_max({6, 0});
    // With a counting anchor the child needs 4 + 300 + 6 = 310, more than the parent's own 50.
    EXPECT_EQ(parent.get_width_range(), (SizeRange {310, 310}));

    // Hidden children are measured all the same.
    wide.set_visible(false);
    EXPECT_EQ(parent.get_width_range(), (SizeRange {310, 310}));
}

TEST(Measure, a_stale_range_is_measured_again_only_after_a_change)
{
    Element parent;
    test::Probe& child = test::add(parent, std::make_unique<test::Probe>(Pair {0, 0}, Pair {30, 10}));
    child.set_anchor_x(Anchor::min_side);
    EXPECT_EQ(parent.get_width_range().preferred, 30);
    // The parent has stored a range of 30 by now, so the change in the child must mark it as
    // stale.
    child.set_design_size({40, 10});
    EXPECT_EQ(parent.get_width_range().preferred, 40);
}

TEST(Placement, placement_stops_where_nothing_changed_and_tells_the_listener)
{
    struct Counting final : ListenerBase {
        void on_place_x(Element&, int width) override { widths.push_back(width); }
        void on_place_y(Element&, int height) override { heights.push_back(height); }
        std::vector<int> widths;
        std::vector<int> heights;
    };
    // Declared before the elements, so it is destroyed after the child that points to it.
    Counting listener;
    Element root;
    Element& child = test::add(root, std::make_unique<Element>());
    child.set_listener(&listener);
    test::place(root, {100, 50});
    EXPECT_EQ(listener.widths, std::vector<int> {100});
    EXPECT_EQ(listener.heights, std::vector<int> {50});
    EXPECT_FALSE(root.layout_pending());

    // Same position and size with no layout pending, so the child is not visited and the counts
    // stay at one.
    test::place(root, {100, 50});
    EXPECT_EQ(listener.widths.size(), 1u);

    // The request climbs from the child to the root; without it the equal placement below would
    // again be skipped.
    child.request_layout();
    EXPECT_TRUE(root.layout_pending());
    test::place(root, {100, 50});
    EXPECT_EQ(listener.widths.size(), 2u);
    EXPECT_EQ(listener.heights.size(), 2u);
}

TEST(Placement, divide_size_truncates_toward_zero)
{
    EXPECT_EQ(divide_size({7, 5}, 2.0), (Pair {3, 2}));
    // Rounding down would give -4 for -3.5; truncation gives -3.
    EXPECT_EQ(divide_size({-7, 9}, 2.0), (Pair {-3, 4}));
}

TEST(Placement, anchor_names_are_matched_exactly)
{
    // A start value other than the default shows that an unknown name leaves the variable as it
    // was.
    Anchor kind = Anchor::ratio;
    parse_anchor(kind, u"center");
    EXPECT_EQ(kind, Anchor::ratio);
    parse_anchor(kind, u"BOTH_SIDE_NO_SIZE");
    EXPECT_EQ(kind, Anchor::both_side_no_size);
}

} // namespace
} // namespace gui
