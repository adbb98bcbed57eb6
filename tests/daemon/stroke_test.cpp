/*
 * Tests the recognition of V and inverted V pen strokes at three depths. Whole strokes go through
 * a fresh StrokeGestures as pen events and the codes it returns are collected; the bounds on a
 * finished shape are checked by writing three points straight into a StrokeTracker; and the
 * tracker's phases are checked by pressing and moving it step by step. Each case builds its own
 * object, so no state passes between them. Coordinates are screen pixels with y growing downwards,
 * so a V has its turn at the largest y.
 */
#include "daemon/stroke_gestures.h"
#include "foundation/queue_codes.h"
#include "platform/display/screen.h"
#include "platform/display/stroke_path.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

using namespace wakeward;

namespace {

// A case's description as a test name: letters and digits, the rest as underscores.
std::string test_name(const char* what)
{
    std::string name;
    // GoogleTest takes only letters, digits and underscores in a parameter's name and wants the
    // names in a suite unique, so two descriptions must not differ in punctuation alone. The cast
    // is needed because isalnum is undefined for negative values.
    for (const char* c = what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

using foundation::MESSAGE_CLOSE;
using foundation::MESSAGE_RUNTOUCH;

// The codes a stroke through the points sends, drawn as the device tool draws it.
std::vector<int> codes_of(const std::vector<platform::POINT>& points, int orientation_after_press = 0)
{
    StrokeGestures gestures(0);
    std::vector<int> codes;
    bool pressed = false;
    for (const auto& timed : platform::stroke_path(points, 0)) {
        // The first event always goes out with orientation 0 and the later ones with the given
        // value, so a value other than 0 looks like a change in the middle of the stroke.
        int orientation = pressed ? orientation_after_press : 0;
        auto sent = gestures.on_event(
            platform::stylus_message(timed.event.kind), timed.event.x, timed.event.y, orientation);
        codes.insert(codes.end(), sent.begin(), sent.end());
        pressed = true;
    }
    return codes;
}

// The same, moving by the given step along each leg (x and y of every step at most `step`).
std::vector<int> codes_in_steps(const std::vector<platform::POINT>& points, int step)
{
    StrokeGestures gestures(0);
    std::vector<int> codes;
    auto feed = [&](unsigned message, int x, int y) {
        auto sent = gestures.on_event(message, x, y, 0);
        codes.insert(codes.end(), sent.begin(), sent.end());
    };
    feed(0x201, points[0].x, points[0].y);
    platform::POINT at = points[0];
    for (std::size_t leg = 1; leg < points.size(); ++leg) {
        while (at.x != points[leg].x || at.y != points[leg].y) {
            // Each axis is clamped on its own, so a leg with unequal sides runs diagonally first
            // and then straight along the longer one. The clamp never overshoots, so every leg
            // ends exactly on its point, but a step of 0 would keep the loop running forever. From
            // (60, 100) towards (120, 160), a step of 6 gives (66, 106) first and takes ten moves.
            auto toward = [&](int from, int to) { return from + std::clamp(to - from, -step, step); };
            at = {toward(at.x, points[leg].x), toward(at.y, points[leg].y)};
            feed(0x200, at.x, at.y);
        }
    }
    // The last position is sent a second time, so the stroke ends where its final move left it.
    feed(0x202, at.x, at.y);
    return codes;
}

struct StrokeCase {
    const char* what;
    std::vector<platform::POINT> points;
    std::vector<int> codes;
};

// Cases are named by their description, in test names and in failures.
void PrintTo(const StrokeCase& c, std::ostream* out)
{
    *out << c.what;
}

class StrokeShapes : public ::testing::TestWithParam<StrokeCase> { };

TEST_P(StrokeShapes, send_the_codes_of_the_strokes_they_draw)
{
    EXPECT_EQ(codes_of(GetParam().points), GetParam().codes) << GetParam().what;
}

// Only the two shapes drawn from left to right give a code; the others expect an empty list.
// Measured against the bounds in the CheckStroke cases, the narrow V has its ends 60 apart where
// more than 80 are needed, and the short second leg rises 30 where more than 40 are needed.
INSTANTIATE_TEST_SUITE_P(Strokes, StrokeShapes,
    ::testing::Values(
        StrokeCase {"inverted V left to right", {{60, 200}, {120, 140}, {180, 200}}, {MESSAGE_RUNTOUCH}},
        StrokeCase {"V left to right", {{60, 100}, {120, 160}, {180, 100}}, {MESSAGE_CLOSE}},
        StrokeCase {"inverted V right to left", {{180, 200}, {120, 140}, {60, 200}}, {}},
        StrokeCase {"V right to left", {{180, 100}, {120, 160}, {60, 100}}, {}},
        StrokeCase {"V with nearly upright legs", {{100, 60}, {110, 160}, {120, 60}}, {}},
        StrokeCase {"V with nearly flat legs", {{20, 100}, {120, 120}, {220, 100}}, {}},
        StrokeCase {"V too narrow", {{90, 100}, {120, 160}, {150, 100}}, {}},
        StrokeCase {"V with a short second leg", {{40, 100}, {110, 170}, {150, 140}}, {}},
        StrokeCase {"straight line down", {{60, 100}, {160, 200}}, {}},
        StrokeCase {"tap", {{60, 100}, {60, 100}}, {}}),
    [](const ::testing::TestParamInfo<StrokeCase>& info) { return test_name(info.param.what); });

// Both strokes pass through the same three points, and only the spacing of the moves differs: 20
// moves of 3 pixels for each leg against 10 moves of 6. The result therefore depends on how far
// apart the events lie, not just on the shape.
TEST(StrokeGestures, a_turn_made_in_small_steps_never_starts_the_second_leg)
{
    EXPECT_EQ(codes_in_steps({{60, 100}, {120, 160}, {180, 100}}, 3), std::vector<int> {});
    EXPECT_EQ(codes_in_steps({{60, 100}, {120, 160}, {180, 100}}, 6), std::vector<int> {MESSAGE_CLOSE});
}

// The same V without the change of orientation gives MESSAGE_CLOSE, so the empty list here comes
// from the change alone.
TEST(StrokeGestures, turning_the_screen_during_a_stroke_gives_it_up)
{
    EXPECT_EQ(codes_of({{60, 100}, {120, 160}, {180, 100}}, 1), std::vector<int> {});
}

// The -1 differs from the 0 sent with the press and still must not count as a turn of the screen,
// so a plain test for inequality would fail here.
TEST(StrokeGestures, an_unknown_orientation_keeps_the_stroke)
{
    EXPECT_EQ(codes_of({{60, 100}, {120, 160}, {180, 100}}, -1), std::vector<int> {MESSAGE_CLOSE});
}

struct CheckCase {
    const char* what;
    StrokeShape shape;
    StrokePoint start, turn, end;
    bool passes;
};

// Cases are named by their description, in test names and in failures.
void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.what;
}

class CheckStroke : public ::testing::TestWithParam<CheckCase> { };

TEST_P(CheckStroke, holds_every_bound_strictly)
{
    const auto& c = GetParam();
    // The points are set directly, without press or move, so that check_stroke is judged apart
    // from the way the tracker collects them.
    StrokeTracker tracker(c.shape);
    tracker.start = c.start;
    tracker.turn = c.turn;
    tracker.end = c.end;
    EXPECT_EQ(tracker.check_stroke(), c.passes) << c.what;
}

// Most cases come in pairs one step to either side of a bound, with the other measures well inside
// theirs, so a failure points to one bound. The angles are those of the first leg, measured from
// upright: 45 across and 131 down is about 19 degrees, 50 and 130 about 21, 100 and 60 about 59,
// 110 and 60 about 61.
INSTANTIATE_TEST_SUITE_P(Bounds, CheckStroke,
    ::testing::Values(CheckCase {"V of 45-degree legs", StrokeShape::v, {0, 0}, {60, 60}, {120, 0}, true},
        CheckCase {
            "inverted V of 45-degree legs", StrokeShape::inverted_v, {0, 60}, {60, 0}, {120, 60}, true},
        // The mended fault: a first leg of length 0 divided by zero.
        CheckCase {"first leg of length 0", StrokeShape::v, {60, 60}, {60, 60}, {120, 0}, false},
        CheckCase {"second leg of length 0", StrokeShape::inverted_v, {0, 60}, {60, 0}, {60, 0}, false},
        CheckCase {"ends exactly 80 apart", StrokeShape::v, {0, 0}, {40, 60}, {80, 0}, false},
        CheckCase {"ends 81 apart", StrokeShape::v, {0, 0}, {40, 60}, {81, 0}, true},
        CheckCase {"first leg exactly 50 tall", StrokeShape::v, {0, 10}, {45, 60}, {90, 0}, false},
        CheckCase {"first leg 51 tall", StrokeShape::v, {0, 9}, {45, 60}, {90, 0}, true},
        CheckCase {"second leg exactly 40 tall", StrokeShape::v, {0, 0}, {45, 60}, {90, 20}, false},
        CheckCase {"second leg 41 tall", StrokeShape::v, {0, 0}, {45, 60}, {90, 19}, true},
        CheckCase {"leg 19 degrees from upright", StrokeShape::v, {0, 0}, {45, 131}, {135, 60}, false},
        CheckCase {"leg 21 degrees from upright", StrokeShape::v, {0, 0}, {50, 130}, {140, 60}, true},
        CheckCase {"leg 59 degrees from upright", StrokeShape::v, {0, 0}, {100, 60}, {160, 0}, true},
        CheckCase {"leg 61 degrees from upright", StrokeShape::v, {0, 0}, {110, 60}, {170, 0}, false}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return test_name(info.param.what); });

// After the turn the pen must stay on the second leg's side of the turn point: level with it or
// 4 pixels back past it, or 4 pixels to its left, gives the stroke up; up to 3 pixels back past
// it is taken as the leg's end.
TEST(StrokeTracker, the_second_leg_keeps_to_its_side_of_the_turn_point)
{
    using Phase = StrokeTracker::Phase;
    // The point is where the pen goes once the second leg has begun, and the phase is what the
    // tracker must be in after that one move.
    struct Case {
        const char* what;
        StrokeShape shape;
        StrokePoint to;
        Phase phase;
    };
    // Both turn at (110, 90) for the inverted V and (110, 110) for the V, one step in.
    const Case cases[] = {
        {"inverted V, below the turn", StrokeShape::inverted_v, {120, 91}, Phase::second_leg},
        {"inverted V, level with the turn", StrokeShape::inverted_v, {120, 90}, Phase::idle},
        {"inverted V, 3 above the turn", StrokeShape::inverted_v, {120, 87}, Phase::second_leg},
        {"inverted V, 4 above the turn", StrokeShape::inverted_v, {120, 86}, Phase::idle},
        {"inverted V, 3 left of the turn", StrokeShape::inverted_v, {107, 100}, Phase::second_leg},
        {"inverted V, 4 left of the turn", StrokeShape::inverted_v, {106, 100}, Phase::idle},
        {"V, above the turn", StrokeShape::v, {120, 109}, Phase::second_leg},
        {"V, level with the turn", StrokeShape::v, {120, 110}, Phase::idle},
        {"V, 3 below the turn", StrokeShape::v, {120, 113}, Phase::second_leg},
        {"V, 4 below the turn", StrokeShape::v, {120, 114}, Phase::idle},
        {"V, 4 left of the turn", StrokeShape::v, {106, 100}, Phase::idle},
    };
    for (const Case& c : cases) {
        StrokeTracker tracker(c.shape);
        // The first leg of an inverted V goes up the screen, so its y step is negative.
        const int first_leg = c.shape == StrokeShape::inverted_v ? -10 : 10;
        tracker.press({100, 100});
        tracker.move({110, 100 + first_leg});
        // Goes 4 to the right and halfway back, to (114, 95) for the inverted V and (114, 105) for
        // the V, which is enough to begin the second leg.
        tracker.move({114, 100 + first_leg / 2});
        // Makes sure the case starts from the second leg; otherwise an expected idle could come
        // from a stroke that never got that far. A failure here ends the whole test, not just this
        // case.
        ASSERT_EQ(tracker.phase, Phase::second_leg) << c.what;
        tracker.move(c.to);
        EXPECT_EQ(tracker.phase, c.phase) << c.what;
        // The turn must stay where it was even when the pen goes past it: a move to (120, 87)
        // leaves the inverted V's turn at y 90.
        EXPECT_EQ(tracker.turn.x, 110) << c.what;
        EXPECT_EQ(tracker.turn.y, 100 + first_leg) << c.what;
        // The end point is checked only while the stroke goes on; for one given up, nothing is
        // expected of it.
        if (c.phase == Phase::second_leg) {
            EXPECT_EQ(tracker.end.x, c.to.x) << c.what;
            EXPECT_EQ(tracker.end.y, c.to.y) << c.what;
        }
    }
}

} // namespace
