/*
 * Checks the arithmetic that moves a list: stepping a value to a target, and slowing a fling
 * without turning it round.
 */
#include "gui/elements/list_motion.h"

#include <gtest/gtest.h>

namespace {

TEST(Approach, moves_by_step_and_arrives_past_the_target)
{
    struct Case {
        double value, target, step, after;
        bool arrived;
    };
    // The step is a distance, whatever the direction. From 11 towards 10 a step of 4 would reach
    // 7, so the value is set to 10 and the call reports arrival.
    const Case cases[] = {
        {0.0, 10.0, 3.0, 3.0, false},
        {9.0, 10.0, 3.0, 10.0, true},
        {20.0, 10.0, 4.0, 16.0, false},
        {11.0, 10.0, 4.0, 10.0, true},
        {0.0, 10.0, 10.0, 10.0, false}, // lands exactly: next call
        {10.0, 10.0, 10.0, 10.0, true},
        {10.0, 10.0, 0.0, 10.0, true},
    };
    for (const auto& c : cases) {
        double v = c.value;
        EXPECT_EQ(gui::approach(v, c.target, c.step), c.arrived) << c.value << " -> " << c.target;
        EXPECT_DOUBLE_EQ(v, c.after) << c.value << " -> " << c.target;
    }
}

TEST(Brake, slows_a_fling_and_never_reverses_it)
{
    // The numbers fit a loss of (2 * speed + 9) * time: 4009 * 0.04 = 160.36.
    EXPECT_DOUBLE_EQ(gui::brake(2000.0, 0.04, gui::PenHold::free), 1839.64);
    EXPECT_DOUBLE_EQ(gui::brake(-2000.0, 0.04, gui::PenHold::free), -1839.64);
    // A held pen brakes five times as hard.
    EXPECT_DOUBLE_EQ(gui::brake(100.0, 0.04, gui::PenHold::held), 58.2);
    // The loss over a full second would exceed 5, so the speed stops at zero.
    EXPECT_EQ(gui::brake(5.0, 1.0, gui::PenHold::free), 0.0);
    EXPECT_EQ(gui::brake(-5.0, 1.0, gui::PenHold::free), 0.0);
}

TEST(Brake, edge_spring_grows_with_the_overscroll)
{
    EXPECT_DOUBLE_EQ(gui::spring_brake(-2000.0, 30.0, 1.0), -450.0);
    EXPECT_DOUBLE_EQ(gui::spring_brake(100.0, 30.0, 1.0), 0.0);
}

} // namespace
