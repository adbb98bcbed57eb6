#include "daemon/stroke_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace wakeward {

namespace {

// A step of this many pixels ends the first leg, or (leftwards or away from the second leg)
// gives the stroke up.
constexpr std::int32_t turning_step = 4;

constexpr double least_angle = 0.3490658503988659; // 20 degrees
constexpr double greatest_angle = 1.0471975511965976; // 60 degrees
constexpr std::int32_t least_width = 80;
constexpr std::int32_t least_first_height = 50;
constexpr std::int32_t least_second_height = 40;

std::int64_t squared_length(std::int64_t x, std::int64_t y)
{
    return x * x + y * y;
}

// The angle between a leg and the downward vertical, by the law of cosines in the triangle of
// the leg and (0, 10). Nothing for a leg of length 0.
bool leg_angle(StrokePoint leg, double& angle)
{
    std::int64_t squared = squared_length(leg.x, leg.y);
    if (squared == 0)
        return false;
    double length = std::sqrt(static_cast<double>(squared));
    double third = static_cast<double>(squared_length(leg.x, static_cast<std::int64_t>(leg.y) - 10));
    double cosine = (static_cast<double>(squared) + 100.0 - third) / (20.0 * length);
    angle = std::acos(std::clamp(cosine, -1.0, 1.0));
    return true;
}

bool angle_fits(StrokePoint leg)
{
    double angle = 0;
    return leg_angle(leg, angle) && angle > least_angle && angle < greatest_angle;
}

} // namespace

std::int32_t StrokeTracker::rise(StrokePoint at) const
{
    return shape == StrokeShape::inverted_v ? at.y - turn.y : turn.y - at.y;
}

void StrokeTracker::press(StrokePoint at)
{
    phase = Phase::first_leg;
    start = at;
    turn = at;
    end = {};
}

void StrokeTracker::move(StrokePoint at)
{
    if (phase == Phase::idle)
        return;
    std::int32_t dx = at.x - turn.x;
    std::int32_t dy = rise(at);
    if (dx <= -turning_step) {
        phase = Phase::idle;
        return;
    }
    if (phase == Phase::first_leg) {
        if (dy >= turning_step) {
            phase = Phase::second_leg;
            end = at;
        } else {
            turn = at;
        }
        return;
    }
    // The second leg stays on its side of the turn point; level with it, or well past it, the
    // stroke is no longer one of ours.
    if (dy > 0 || (dy < 0 && dy > -turning_step))
        end = at;
    else
        phase = Phase::idle;
}

bool StrokeTracker::release(StrokePoint at)
{
    bool passed = false;
    if (phase == Phase::second_leg) {
        end = at;
        passed = check_stroke();
    }
    phase = Phase::idle;
    return passed;
}

bool StrokeTracker::check_stroke() const
{
    StrokePoint first;
    StrokePoint second;
    if (shape == StrokeShape::inverted_v) {
        first = {start.x - turn.x, start.y - turn.y};
        second = {end.x - turn.x, end.y - turn.y};
    } else {
        first = {turn.x - start.x, turn.y - start.y};
        second = {turn.x - end.x, turn.y - end.y};
    }
    return angle_fits(first) && angle_fits(second) && std::abs(first.x - second.x) > least_width
        && std::abs(first.y) > least_first_height && std::abs(second.y) > least_second_height;
}

} // namespace wakeward
