#pragma once

// Follows one stylus stroke of two legs drawn from left to right: an inverted V (up, then
// down) or a V (down, then up). The first leg ends on a single step of at least 4 pixels
// against its direction, so a slow turn never counts; a step of 4 pixels or more to the left
// gives the stroke up.

#include <cstdint>

namespace wakeward {

struct StrokePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

enum class StrokeShape { inverted_v, v };

class StrokeTracker {
public:
    enum class Phase { idle, first_leg, second_leg };

    explicit StrokeTracker(StrokeShape shape)
        : shape(shape)
    {
    }

    void press(StrokePoint at);
    void move(StrokePoint at);
    // True when the stroke was in its second leg and passes check_stroke; the tracker is
    // idle afterwards in any case.
    bool release(StrokePoint at);
    void reset() { phase = Phase::idle; }

    // Both legs turned into downward vectors: each between 20 and 60 degrees from the
    // vertical, the ends more than 80 pixels apart, the first leg more than 50 and the second
    // more than 40 pixels tall. A leg of length 0 never passes.
    bool check_stroke() const;

    Phase phase = Phase::idle;
    StrokePoint start;
    StrokePoint turn;
    StrokePoint end;

private:
    // How far the pen went against the first leg's direction from the turn point.
    std::int32_t rise(StrokePoint at) const;

    StrokeShape shape;
};

} // namespace wakeward
