/*
 * Checks how a series of pen points becomes a hold time, a last movement and a speed. Events with
 * made-up times are fed in by hand, so the results do not depend on the clock. A press starts a
 * new series, and a release goes through start() as well and ends tracking. Until the pen leaves a
 * small zone around the press, its moves are dropped and only the hold time grows.
 */
#include "gui/elements/drag_tracker.h"

#include <gtest/gtest.h>

namespace {

using gui::DragTracker;
using gui::PointerEvent;

PointerEvent press(int x, int y, std::uint32_t t)
{
    return PointerEvent {x, y, t, 0, 1, 0};
}

// The event is the same as for a press; what differs is that tests pass it to add_point and not to
// start.
PointerEvent move(int x, int y, std::uint32_t t)
{
    return PointerEvent {x, y, t, 0, 1, 0};
}

PointerEvent release(int x, int y, std::uint32_t t)
{
    return PointerEvent {x, y, t, 0, 0, 0};
}

TEST(DragTracker, pen_inside_the_dead_zone_stays_a_hold)
{
    DragTracker t;
    t.start(press(100, 100, 1000));
    // Nine pixels on either axis is still inside the zone, so the press remains the only point.
    // Ten pixels, as in the next test, leaves it.
    t.add_point(move(109, 91, 1010));
    t.add_point(move(100, 100, 1020));
    t.add_offset(0.04);
    t.add_offset(0.04);
    EXPECT_DOUBLE_EQ(t.hold_time(), 0.08);
    EXPECT_EQ(t.point_count(), 1u);
    EXPECT_EQ(t.last_delta().y, 0);
}

TEST(DragTracker, leaving_the_dead_zone_ends_the_hold_for_good)
{
    DragTracker t;
    t.start(press(100, 100, 1000));
    t.add_point(move(100, 110, 1010));
    // -1 means that there is no hold, and later offsets no longer change it.
    EXPECT_EQ(t.hold_time(), -1.0);
    t.add_point(move(100, 101, 1020)); // back inside: no longer ignored
    EXPECT_EQ(t.point_count(), 3u);
    t.add_offset(0.5);
    EXPECT_EQ(t.hold_time(), -1.0);
    // The movement is newer minus older, 101 - 110 = -9, the opposite sign from the speed.
    EXPECT_EQ(t.last_delta().y, -9);
}

TEST(DragTracker, speed_is_measured_over_the_last_250_ms_as_older_minus_newer)
{
    DragTracker t;
    t.start(press(0, 600, 0));
    for (std::uint32_t ms = 50; ms <= 600; ms += 50)
        t.add_point(move(0, 600 - static_cast<int>(ms), ms)); // 1 px per ms upward
    EXPECT_EQ(t.point_count(), 6u); // 350 .. 600
    // The oldest point kept is at y 250 and the newest at 0: 250 pixels in 0.25 seconds give 1000
    // per second.
    EXPECT_DOUBLE_EQ(t.vy(), 1000.0);
    EXPECT_DOUBLE_EQ(t.vx(), 0.0);
}

TEST(DragTracker, short_flick_and_late_release_give_no_speed)
{
    DragTracker flick;
    flick.start(press(0, 0, 0));
    // Forty milliseconds are too short a span for a speed, while the hundred used below are
    // enough.
    flick.add_point(move(0, 100, 40));
    EXPECT_EQ(flick.vy(), 0.0);

    DragTracker late;
    late.start(press(0, 0, 0));
    late.add_point(move(0, 100, 100));
    EXPECT_NE(late.vy(), 0.0);
    // At 400 the points from 0 and 100 are both older than 250 ms. The release is left alone, and
    // one point gives no speed.
    late.start(release(0, 120, 400));
    EXPECT_EQ(late.vy(), 0.0);
    EXPECT_EQ(late.point_count(), 1u);
    EXPECT_FALSE(late.tracking());
}

TEST(DragTracker, speed_integer_division_does_not_overflow_on_far_points)
{
    DragTracker t;
    t.start(press(0, 2000000, 0));
    t.add_point(move(0, -1000000, 100));
    // The distance is 3000000 pixels in 100 ms. Multiplied by 1000 before the division it would be
    // 3000000000, more than a 32-bit int holds.
    EXPECT_DOUBLE_EQ(t.vy(), 30000000.0);
}

// Mended fault: the first move after a pause used to have no earlier point in the speed window.
TEST(DragTracker, first_move_after_a_pause_still_has_a_delta)
{
    DragTracker t;
    t.start(press(50, 50, 0));
    t.add_point(move(50, 80, 20));
    t.add_point(move(50, 95, 900));
    // At 900 the window begins at 650, so both earlier points are gone. The movement is still
    // taken against the last of them: 95 - 80 = 15.
    EXPECT_EQ(t.point_count(), 1u);
    EXPECT_EQ(t.last_delta().y, 15);
    EXPECT_EQ(t.last_point().y, 95);
}

// Mended fault: a cancelled release sits at a made-up position and must not become a point.
TEST(DragTracker, cancelled_release_is_not_recorded)
{
    // Position 0 could be a real one, so a cancelled release must be known by its flag and not by
    // its coordinates.
    for (int where : {-1000000, 0}) {
        DragTracker t;
        t.start(press(50, 50, 0));
        t.add_point(move(50, 80, 60));
        t.add_point(move(50, 110, 120));
        const double vy = t.vy();
        t.start(PointerEvent {where, where, 130, 0, 0, 1});
        EXPECT_FALSE(t.tracking());
        EXPECT_EQ(t.vy(), vy);
        EXPECT_EQ(t.last_point().y, 110);
        EXPECT_EQ(t.last_delta().y, 30);
    }
}

TEST(DragTracker, keeps_at_most_25_points_and_restarts_on_a_press)
{
    DragTracker t;
    t.start(press(0, 0, 0));
    // All 40 moves fall within 40 ms, so the time window removes none of them; the limit on the
    // number of points does.
    for (int i = 1; i <= 40; ++i)
        t.add_point(move(0, 10 * i, static_cast<std::uint32_t>(i)));
    EXPECT_EQ(t.point_count(), 25u);
    t.start(press(5, 5, 100));
    EXPECT_EQ(t.point_count(), 1u);
    // The earlier moves had ended the hold, so 0 shows that a press starts it afresh.
    EXPECT_EQ(t.hold_time(), 0.0);
    EXPECT_EQ(t.last_delta().y, 0);
    EXPECT_EQ(t.last_point().x, 5);
}

TEST(DragTracker, hold_time_does_not_grow_without_a_press)
{
    DragTracker t;
    t.add_offset(1.0);
    EXPECT_EQ(t.hold_time(), -1.0);
    EXPECT_EQ(t.last_point().x, 0);
}

} // namespace
