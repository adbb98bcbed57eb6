/*
 * Turns pen events into a hold time and a speed. A press given to start resets the state,
 * add_point feeds movement, and a release given to start adds a last point. held_seconds is also a
 * state: zero or more while the pen has stayed in the dead zone, -1 once it has left.
 */
#include "gui/elements/drag_tracker.h"

#include <cstdlib>

namespace gui {

namespace {
constexpr int dead_zone = 10;
constexpr std::size_t max_points = 25;
constexpr std::int64_t speed_window_ms = 250;
constexpr std::int64_t least_measured_ms = 50;

// Milliseconds from earlier to later on the wrapping 32-bit tick clock.
std::int64_t elapsed_ms(std::uint32_t earlier, std::uint32_t later)
{
    // From 0xFFFFFFF0 to 0x10 gives 32; a later tick that is really older comes out negative.
    return static_cast<std::int32_t>(later - earlier);
}
} // namespace

void DragTracker::start(const PointerEvent& event)
{
    if (event.down) {
        press_event = event;
        held_seconds = 0.0;
        speed_x = 0.0;
        speed_y = 0.0;
        recent_points.clear();
        recent_points.push_back(event);
        latest_count = 0;
        remember_latest(event);
        pen_down = true;
        return;
    }
    // A cancelled release carries no real pen position (a lost capture or a hidden ancestor),
    // so it must not become a point of the speed or of the last movement.
    if (!event.cancelled)
        add_point(event);
    pen_down = false;
}

void DragTracker::add_point(const PointerEvent& event)
{
    // Moving 9 on both axes is ignored, 10 on either one counts. After that, points near the press
    // count too.
    if (held_seconds != -1.0 && std::abs(event.x - press_event.x) < dead_zone
        && std::abs(event.y - press_event.y) < dead_zone)
        return;
    held_seconds = -1.0;
    recent_points.push_back(event);
    if (recent_points.size() > max_points)
        recent_points.pop_front();
    remember_latest(event);
    measure_speed(event);
}

void DragTracker::measure_speed(const PointerEvent& event)
{
    while (!recent_points.empty() && elapsed_ms(recent_points.front().time, event.time) > speed_window_ms)
        recent_points.pop_front();
    if (recent_points.empty()) {
        speed_x = speed_y = 0.0;
        return;
    }
    const PointerEvent& oldest = recent_points.front();
    std::int64_t const d = elapsed_ms(oldest.time, event.time);
    // Also keeps the division below from a zero divisor: a first move 300 ms after the press drops
    // the press point, leaving only itself and d = 0.
    if (d < least_measured_ms) {
        speed_x = speed_y = 0.0;
        return;
    }
    // Oldest minus newest, so the sign opposes the pen's movement: y from 200 to 150 in 100 ms
    // gives 500 per second.
    speed_x = static_cast<double>((static_cast<std::int64_t>(oldest.x) - event.x) * 1000 / d);
    speed_y = static_cast<double>((static_cast<std::int64_t>(oldest.y) - event.y) * 1000 / d);
}

void DragTracker::remember_latest(const PointerEvent& event)
{
    before_newest = newest;
    newest = event;
    if (latest_count < 2)
        ++latest_count;
}

[[gnu::hot]] void DragTracker::add_offset(double seconds)
{
    if (pen_down && held_seconds >= 0.0)
        held_seconds += seconds;
}

DragTracker::Delta DragTracker::last_delta() const
{
    if (latest_count < 2)
        return {};
    return {newest.x - before_newest.x, newest.y - before_newest.y};
}

DragTracker::Delta DragTracker::last_point() const
{
    if (latest_count < 1)
        return {};
    return {newest.x, newest.y};
}

} // namespace gui
