#pragma once

// The two strokes the daemon watches for on every stylus event: an inverted V asks for the
// home screen (MESSAGE_RUNTOUCH), a V closes the program in front (MESSAGE_CLOSE). Turning the
// screen gives up any stroke under way.

#include "daemon/stroke_tracker.h"

#include <vector>

namespace wakeward {

class StrokeGestures {
public:
    explicit StrokeGestures(int orientation)
        : orientation(orientation)
    {
    }

    // A stylus message (0x200, 0x201, 0x202) at screen (x, y) seen while the screen has the
    // orientation (-1: not known, taken as unchanged); the codes to send, in order (a pen-up can finish both
    // strokes).
    std::vector<int> on_event(unsigned message, int x, int y, int current_orientation);

    const StrokeTracker& up_then_down() const { return inverted_v; }
    const StrokeTracker& down_then_up() const { return v; }

private:
    int orientation = 0;
    StrokeTracker inverted_v {StrokeShape::inverted_v};
    StrokeTracker v {StrokeShape::v};
};

} // namespace wakeward
