/*
 * Checks how a table divides its length among its children along its own axis and how it measures
 * itself. Children of a fixed preferred and minimum size are put in by `fill` with a ratio each;
 * the table is then placed, and the sizes and positions of the children are compared. Tables own
 * their children, so the tests keep plain pointers that hold only while the child exists. Hidden
 * children, borders, widths that are too small and deleted children are covered as well.
 */
#include "gui/elements/table_element.h"

#include <gtest/gtest.h>

namespace {

using gui::Element;
using gui::HTableElement;
using gui::Pair;
using gui::SizeRange;
using gui::VTableElement;

// A child whose measured range along x is (preferred, minimum).
class Sized final : public Element {
public:
    Sized(int wanted, int least)
        : preferred(wanted)
        , minimum(least)
    {
    }
    void measure_x(SizeRange& r) override
    {
        r.preferred = preferred;
        r.minimum = minimum;
    }
    void measure_y(SizeRange& r) override
    {
        // The same numbers serve both axes, so one child class works in horizontal and vertical
        // tables.
        r.preferred = preferred;
        r.minimum = minimum;
    }

private:
    int preferred;
    int minimum;
};

struct Child {
    int preferred, minimum, ratio;
};

struct Row {
    const char* what;
    int width;
    std::vector<Child> children;
    std::vector<int> widths;
    std::vector<int> xs; // relative to the table
};

template<typename Table> std::vector<Element*> fill(Table& table, const std::vector<Child>& children)
{
    std::vector<Element*> made;
    for (const Child& c : children) {
        auto child = std::make_unique<Sized>(c.preferred, c.minimum);
        // The pointer has to be taken before the move, which leaves `child` empty.
        made.push_back(child.get());
        table.append_child(std::move(child), c.ratio);
    }
    return made;
}

TEST(TableElement, shares_its_width_as_the_children_ask)
{
    // Ratios 2 and 1: 90 - 60 leaves 30, shared as 20 and 10, giving 50 and 40. Below the
    // minimums: 10 is shared as 10 to 30, so 2.5 and 7.5 become 2 and 8 and still add up to 10.
    // Passing on: from minimums of 10 each, 30 is left to hand out; the first child stops at 12
    // after taking 2, and the other gets 28 on top of its 10.
    const Row rows[] = {
        {"ratios share the surplus", 100, {{30, 10, 1}, {30, 10, 1}}, {50, 50}, {0, 50}},
        {"without ratios the surplus stays at the end", 100, {{30, 10, 0}, {30, 10, 0}}, {30, 30}, {0, 30}},
        {"too narrow: equal growth from the minimums", 30, {{30, 10, 1}, {30, 10, 1}}, {15, 15}, {0, 15}},
        {"below the minimums: in proportion", 10, {{30, 10, 0}, {30, 30, 0}}, {2, 8}, {0, 2}},
        {"ratios 2 and 1", 90, {{30, 30, 2}, {30, 30, 1}}, {50, 40}, {0, 50}},
        {"a child at its preferred passes its share on", 50, {{12, 10, 0}, {60, 10, 0}}, {12, 38}, {0, 12}},
        {"a negative ratio counts as none", 100, {{30, 10, -5}, {30, 10, 1}}, {30, 70}, {0, 30}},
        {"no room", 0, {{30, 10, 1}, {30, 10, 1}}, {0, 0}, {0, 0}},
    };
    for (const Row& row : rows) {
        HTableElement table;
        auto made = fill(table, row.children);
        // Placed at 7 and not at 0, so that a position which leaves out the table's own x is
        // noticed.
        table.place_x(7, row.width);
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i]->size().x, row.widths[i]) << row.what << " child " << i;
            EXPECT_EQ(made[i]->position().x, 7 + row.xs[i]) << row.what << " child " << i;
        }
    }
}

TEST(TableElement, hidden_children_take_no_room_and_hiding_relayouts)
{
    VTableElement table;
    auto made = fill(table, {{30, 10, 1}, {30, 10, 1}, {30, 10, 1}});
    table.place_x(0, 10);
    table.place_y(0, 90);
    EXPECT_EQ(made[1]->position().y, 30);
    made[0]->set_visible(false);
    // Hiding only marks the layout as pending. The children move when the table is placed again,
    // and then the two left share 90 as 45 each.
    EXPECT_TRUE(table.layout_pending());
    table.place_x(0, 10);
    table.place_y(0, 90);
    EXPECT_EQ(made[1]->position().y, 0);
    EXPECT_EQ(made[1]->size().y, 45);
    EXPECT_EQ(made[2]->position().y, 45);
    EXPECT_EQ(made[0]->position().y, 0); // kept as it was
    EXPECT_EQ(made[0]->size().y, 30);
}

TEST(TableElement, borders_are_outside_the_share)
{
    HTableElement table;
    auto made = fill(table, {{20, 20, 0}, {20, 20, 0}});
    made[0]->set_border_min({5, 0});
    // 100 - 5 - 40 leaves 55, and with no ratio nobody takes it. The border moves the first child
    // to 5 without making it narrower, and the second follows at 5 + 20.
    table.place_x(0, 100);
    EXPECT_EQ(made[0]->position().x, 5);
    EXPECT_EQ(made[0]->size().x, 20);
    EXPECT_EQ(made[1]->position().x, 25);
    EXPECT_EQ(made[1]->size().x, 20);

    // Narrower than the borders: everything at the table's x with no width.
    table.place_x(3, 4);
    EXPECT_EQ(made[0]->position().x, 3);
    EXPECT_EQ(made[0]->size().x, 0);
    EXPECT_EQ(made[1]->position().x, 3);
}

TEST(TableElement, measure_sums_visible_children_and_ignores_design_for_the_minimum)
{
    HTableElement table;
    auto made = fill(table, {{30, 10, 0}, {20, 20, 0}, {50, 5, 0}});
    made[2]->set_visible(false);
    made[0]->set_border_max({4, 0});
    table.set_design_size({200, 0});
    const SizeRange r = table.get_width_range();
    EXPECT_EQ(r.preferred, 200);
    // 10 + 4 + 20: the border counts, the hidden child's 5 does not. The design width of 200
    // replaces the preferred sum of 54 but leaves the minimum alone.
    EXPECT_EQ(r.minimum, 34);
    const SizeRange across = table.get_height_range();
    EXPECT_EQ(across.preferred, 50); // the other axis measures as any element, hidden ones too
}

TEST(TableElement, removing_a_child_drops_its_ratio)
{
    HTableElement table;
    auto made = fill(table, {{10, 10, 3}, {10, 10, 4}});
    delete made[0]; // a deleted child takes itself out of its parent
    ASSERT_EQ(table.ratios().size(), 1u);
    // The ratio of the remaining child has moved to index 0, so ratios and children stay parallel.
    // `made[0]` must not be used from here on.
    EXPECT_EQ(table.ratios()[0], 4);
}

} // namespace
