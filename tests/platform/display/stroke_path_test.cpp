/*
 * Feeds stroke_path lists of turn points and a duration in milliseconds, and checks the stylus
 * down, moves and up it returns: their order in time, their spacing and both ends.
 */
#include "platform/display/stroke_path.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(StrokePath, passes_every_turn_point_with_samples_spread_over_the_duration)
{
    // A V: legs of about 85 pixels.
    auto path = stroke_path({{60, 100}, {120, 160}, {180, 100}}, 200);
    // Down, the turn, the last point and up make four at the least; front() and back() need a path
    // that isn't empty.
    ASSERT_GE(path.size(), 4u);
    EXPECT_EQ(path.front().event.kind, InputKind::stylus_down);
    EXPECT_EQ(path.front().at_ms, 0);
    EXPECT_EQ(path.back().event.kind, InputKind::stylus_up);
    EXPECT_EQ(path.back().event.x, 180);
    EXPECT_EQ(path.back().event.y, 100);
    EXPECT_EQ(path.back().at_ms, 200);
    bool turned = false;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const auto& previous = path[i - 1];
        const auto& sample = path[i];
        EXPECT_GE(sample.at_ms, previous.at_ms);
        if (sample.event.kind != InputKind::stylus_move)
            continue;
        EXPECT_GE(std::hypot(sample.event.x - previous.event.x, sample.event.y - previous.event.y), 4.0);
        turned = turned || (sample.event.x == 120 && sample.event.y == 160);
    }
    EXPECT_TRUE(turned);
}

TEST(StrokePath, a_short_leg_is_one_sample_and_one_point_is_no_stroke)
{
    // Two pixels is under the spacing of 4 required above, yet the turn point still gets its move.
    auto path = stroke_path({{10, 10}, {12, 10}}, 0);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1].event.x, 12);
    EXPECT_TRUE(stroke_path({{10, 10}}, 100).empty());
}

} // namespace
