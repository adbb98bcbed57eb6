/*
 * Follows a pen from press to release: start opens and closes the drag, add_point feeds the moves
 * between, and add_offset counts the seconds held still. Points inside the dead zone are dropped;
 * later ones update the speed and the last movement.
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
    // The unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    return static_cast<std::int32_t>(later - earlier);
}
} // namespace

void DragTracker::start(const PointerEvent& event)
{
    if (event.down) {
        press_ = event;
        hold_time_ = 0.0;
        vx_ = 0.0;
        vy_ = 0.0;
        points_.clear();
        points_.push_back(event);
        latest_count_ = 0;
        remember_latest(event);
        tracking_ = true;
        return;
    }
    // A cancelled release carries no real pen position (a lost capture or a hidden ancestor),
    // so it must not become a point of the speed or of the last movement.
    if (!event.cancelled)
        add_point(event);
    tracking_ = false;
}

void DragTracker::add_point(const PointerEvent& event)
{
    // Both axes must stay within 9 pixels of the press. A hold time of -1 marks that the pen has
    // left, so points are recorded even if it comes back.
    if (hold_time_ != -1.0 && std::abs(event.x - press_.x) < dead_zone
        && std::abs(event.y - press_.y) < dead_zone)
        return;
    hold_time_ = -1.0;
    points_.push_back(event);
    if (points_.size() > max_points)
        points_.pop_front();
    remember_latest(event);
    measure_speed(event);
}

void DragTracker::measure_speed(const PointerEvent& event)
{
    while (!points_.empty() && elapsed_ms(points_.front().time, event.time) > speed_window_ms)
        points_.pop_front();
    if (points_.empty()) {
        vx_ = vy_ = 0.0;
        return;
    }
    const PointerEvent& oldest = points_.front();
    std::int64_t const d = elapsed_ms(oldest.time, event.time);
    // Over a few milliseconds a single pixel would become a large speed, so short spans count as
    // standing still.
    if (d < least_measured_ms) {
        vx_ = vy_ = 0.0;
        return;
    }
    // Oldest minus newest: moving from x 200 to 150 in 100 ms gives +500 pixels a second, the
    // opposite sign to last_delta.
    vx_ = static_cast<double>((static_cast<std::int64_t>(oldest.x) - event.x) * 1000 / d);
    vy_ = static_cast<double>((static_cast<std::int64_t>(oldest.y) - event.y) * 1000 / d);
}

void DragTracker::remember_latest(const PointerEvent& event)
{
    before_newest_ = newest_;
    newest_ = event;
    if (latest_count_ < 2)
        ++latest_count_;
}

void DragTracker::add_offset(double seconds)
{
    // Counting stops at the release, which leaves the time readable.
    if (tracking_ && hold_time_ >= 0.0)
        hold_time_ += seconds;
}

DragTracker::Delta DragTracker::last_delta() const
{
    if (latest_count_ < 2)
        return {};
    return {newest_.x - before_newest_.x, newest_.y - before_newest_.y};
}

DragTracker::Delta DragTracker::last_point() const
{
    if (latest_count_ < 1)
        return {};
    return {newest_.x, newest_.y};
}

} // namespace gui
