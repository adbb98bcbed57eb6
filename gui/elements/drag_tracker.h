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

    double vx() const { return vx_; }
    double vy() const { return vy_; }
    double hold_time() const { return hold_time_; }
    const PointerEvent& press() const { return press_; }
    bool tracking() const { return tracking_; }
    std::size_t point_count() const { return points_.size(); }

private:
    void remember_latest(const PointerEvent& event);
    void measure_speed(const PointerEvent& event);

    double vx_ = 0.0;
    double vy_ = 0.0;
    double hold_time_ = -1.0;
    PointerEvent press_;
    std::deque<PointerEvent> points_;
    bool tracking_ = false;
    // The two newest points, kept apart from the speed window so that the first move after a
    // pause still has a point to be measured from.
    PointerEvent newest_;
    PointerEvent before_newest_;
    int latest_count_ = 0;
};

} // namespace gui
