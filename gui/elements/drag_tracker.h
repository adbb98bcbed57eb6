#pragma once

#include "gui/elements/events.h"

#include <cstdint>
#include <deque>

namespace gui {

// Measures the pen for kinetic scrolling: the press, how long the pen stays inside its dead zone,
// and the pen speed over the last 250 ms of a drag.
class DragTracker final {
public:
    struct Delta {
        int x = 0;
        int y = 0;
    };

    void start(const PointerEvent& event);
    void add_point(const PointerEvent& event);
    void add_offset(double seconds);

    Delta last_delta() const;
    Delta last_point() const;

    double vx() const { return speed_x; }
    double vy() const { return speed_y; }
    double hold_time() const { return held_seconds; }
    const PointerEvent& press() const { return press_event; }
    bool tracking() const { return pen_down; }
    std::size_t point_count() const { return recent_points.size(); }

private:
    void remember_latest(const PointerEvent& event);
    void measure_speed(const PointerEvent& event);

    double speed_x = 0.0;
    double speed_y = 0.0;
    double held_seconds = -1.0;
    PointerEvent press_event;
    std::deque<PointerEvent> recent_points;
    bool pen_down = false;
    // The two newest points, kept apart from the speed window so that the first move after a
    // pause still has a point to be measured from.
    PointerEvent newest;
    PointerEvent before_newest;
    int latest_count = 0;
};

} // namespace gui
