/*
 * Advances a value or a speed by one frame and keeps no state, so the caller stores the result and
 * passes it back next time. Both brakes stop at 0, so a speed never changes sign.
 */
#include "gui/elements/list_motion.h"

#include <algorithm>

namespace gui {

namespace {
constexpr double deceleration_factor = 2.0;
constexpr double deceleration_base = 9.0;
constexpr double held_factor = 5.0;
constexpr double spring_stiffness = 50.0;
} // namespace

bool approach(double& value, double target, double step)
{
    // A value already on the target arrives at once, even with a step of 0.
    bool arrived = value == target;
    if (!arrived && value < target) {
        value += step;
        arrived = value > target;
    } else if (!arrived) {
        value -= step;
        arrived = value < target;
    }
    if (arrived)
        value = target;
    return arrived;
}

double brake(double velocity, double dt, PenHold hold)
{
    // A speed of 100 brakes at 2 * 100 + 9 = 209 per second, or 1045 when held. The constant part
    // brings slow motion to a full stop instead of an endless decay.
    double b = deceleration_factor * (velocity < 0 ? -velocity : velocity) + deceleration_base;
    if (hold == PenHold::held)
        b *= held_factor;
    if (velocity < 0)
        return std::min(0.0, velocity + b * dt);
    if (velocity > 0)
        return std::max(0.0, velocity - b * dt);
    return velocity;
}

double spring_brake(double velocity, double overscroll, double dt)
{
    // The added 1.0 gives some pull even at an overscroll of 0.
    const double pull = (overscroll + 1.0) * spring_stiffness * dt;
    if (velocity < 0)
        return std::min(0.0, velocity + pull);
    if (velocity > 0)
        return std::max(0.0, velocity - pull);
    return velocity;
}

} // namespace gui
