#include "gui/elements/multinode_element.h"
#include "gui/graphics/transition.h"
#include "probe.h"

#include <gtest/gtest.h>
#include <vector>

namespace gui {
namespace {

// An element kind that does work in every frame, and counts its steps.
class Ticker final : public Element {
public:
    Ticker() { set_steps_every_frame(true); }
    void step_every_frame(bool on) { set_steps_every_frame(on); }
    void life_cycle(double dt) override
    {
        ++steps;
        Element::life_cycle(dt);
    }
    int steps = 0;
};

Element& nest(Element& parent, int depth)
{
    Element* at = &parent;
    for (int i = 0; i < depth; ++i)
        at = &test::add(*at, std::make_unique<Element>());
    return *at;
}

} // namespace

// A frame step passes by subtrees that have nothing to step; whatever steps deep inside a tree
// is still reached, and stops being reached once it leaves the tree.
TEST(FrameStep, what_steps_deep_in_a_tree_is_reached_until_it_leaves)
{
    Element root;
    Element& branch = nest(root, 3);
    Ticker& ticker = test::add(branch, std::make_unique<Ticker>());
    root.life_cycle(0.04);
    root.life_cycle(0.04);
    EXPECT_EQ(ticker.steps, 2);
    std::unique_ptr<Element> taken = branch.take_child(&ticker);
    root.life_cycle(0.04);
    EXPECT_EQ(ticker.steps, 2);
    nest(root, 2).insert_child(std::move(taken), 0);
    root.life_cycle(0.04);
    EXPECT_EQ(ticker.steps, 3);
}

// The parent keeps its own note of which children step: the note must follow each child as
// siblings come in before it or go, and as the child itself starts or stops stepping.
TEST(FrameStep, each_child_is_stepped_by_its_own_state_as_its_siblings_come_and_go)
{
    Element root;
    Ticker& first = test::add(root, std::make_unique<Ticker>());
    Ticker& middle = test::add(root, std::make_unique<Ticker>());
    Ticker& last = test::add(root, std::make_unique<Ticker>());
    middle.step_every_frame(false);
    root.life_cycle(0.04);
    EXPECT_EQ(std::vector<int>({first.steps, middle.steps, last.steps}), std::vector<int>({1, 0, 1}));

    root.insert_child(std::make_unique<Element>(), 0);
    first.step_every_frame(false);
    middle.step_every_frame(true);
    root.life_cycle(0.04);
    EXPECT_EQ(std::vector<int>({first.steps, middle.steps, last.steps}), std::vector<int>({1, 1, 2}));

    std::unique_ptr<Element> taken = root.take_child(&first);
    root.insert_child(std::make_unique<Ticker>(), 1);
    root.life_cycle(0.04);
    EXPECT_EQ(std::vector<int>({middle.steps, last.steps}), std::vector<int>({2, 3}));
    EXPECT_EQ(static_cast<Ticker&>(*root.child(1)).steps, 1);

    root.take_child(&middle).reset();
    last.step_every_frame(false);
    root.life_cycle(0.04);
    EXPECT_EQ(last.steps, 3);
    EXPECT_EQ(static_cast<Ticker&>(*root.child(1)).steps, 2);
}

TEST(FrameStep, a_visibility_animation_deep_in_a_tree_runs_to_its_end)
{
    Element root;
    root.place_x(0, 16);
    root.place_y(0, 16);
    Element& shown = nest(root, 3);
    shown.set_visibility_animation(create_transition(u"scale"));
    shown.show_animated(false);
    ASSERT_NE(shown.visibility_animation()->direction(), 0);
    for (int frame = 0; frame < 100 && shown.visibility_animation()->direction() != 0; ++frame)
        root.life_cycle(0.04);
    EXPECT_EQ(shown.visibility_animation()->direction(), 0);
    // Without its animation the branch no longer steps; stepping the tree must still be harmless.
    shown.set_visibility_animation(nullptr);
    root.life_cycle(0.04);
}

TEST(FrameStep, a_movie_plays_deep_in_a_tree_and_stops_when_it_is_turned_off)
{
    Element root;
    MultiNodeElement& movie = test::add(nest(root, 2), std::make_unique<MultiNodeElement>());
    movie.append_entry(std::make_unique<Element>(), -1.0);
    movie.append_entry(std::make_unique<Element>(), -1.0);
    movie.set_current(0, 0);
    movie.set_delay(0.1);
    movie.set_movie(true);
    root.life_cycle(0.15);
    EXPECT_EQ(movie.current(), 1);
    movie.set_movie(false);
    root.life_cycle(0.15);
    EXPECT_EQ(movie.current(), 1);
}

} // namespace gui
