#pragma once

// A stroke as a person draws it: a press at the first point, moves along straight legs
// through each turn point to the last, and a release there, spread evenly over a duration.
// Samples lie at least 4 pixels apart on each leg (a leg shorter than that is one sample),
// and every turn point is a sample of its own, so a recogniser sees each turn as drawn.

#include "platform/display/input_event.h"

#include <vector>

namespace platform {

struct TimedInput {
    InputEvent event;
    // From the press.
    int at_ms = 0;
};

// How far apart the samples of a leg are, in pixels along it.
inline constexpr int stroke_sample_spacing = 8;

// Needs two points or more; empty otherwise.
std::vector<TimedInput> stroke_path(const std::vector<POINT>& points, int duration_ms);

} // namespace platform
