#pragma once

// Motion helpers shared by the scrolling elements (the vertical list, the icon page).
// All motion is driven by the frame time in seconds: speeds are pixels per second.

namespace gui {

// Moves value toward target by step; true once it passes the target, which it then takes.
// A value landing exactly on the target arrives with the next call.
bool approach(double& value, double target, double step);

// Kinetic braking of a scrolling speed over one frame of dt seconds, never past rest.
// The pen held on the content brakes five times as hard.
enum class PenHold { free, held };
double brake(double velocity, double dt, PenHold hold);

// Extra braking of a fling that runs past an end by overscroll pixels, never past rest.
double spring_brake(double velocity, double overscroll, double dt);

namespace motion {
inline constexpr double row_height_speed = 200.0;
inline constexpr double settle_speed = 400.0;
inline constexpr double fling_limit = 2000.0;
inline constexpr double key_step = 200.0;
inline constexpr double least_key_speed = 50.0;
inline constexpr double key_snap = 1.0;
inline constexpr int growing_rows = 4;
} // namespace motion

} // namespace gui
