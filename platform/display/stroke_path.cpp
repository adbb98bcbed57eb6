/*
 * Turns a list of corner points into timed stylus events. Each leg is first cut into evenly spaced
 * samples; the press, one move per sample and the release then get times that split the duration
 * into equal parts.
 */
#include "platform/display/stroke_path.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::vector<TimedInput> stroke_path(const std::vector<POINT>& points, int duration_ms)
{
    std::vector<TimedInput> path;
    if (points.size() < 2)
        return path;
    std::vector<POINT> samples;
    for (std::size_t leg = 1; leg < points.size(); ++leg) {
        const POINT& from = points[leg - 1];
        const POINT& to = points[leg];
        double length = std::hypot(to.x - from.x, to.y - from.y);
        // Rounding down keeps the samples of a longer leg no closer than the spacing: 20 pixels
        // give 2 steps of 10, and 7 pixels give 1.
        int steps = std::max(1, static_cast<int>(length / stroke_sample_spacing));
        // Starts at 1 because the leg's start is already the press or the last sample of the leg
        // before.
        for (int i = 1; i <= steps; ++i) {
            auto along = [&](LONG a, LONG b) {
                return static_cast<LONG>(std::lround(a + static_cast<double>(b - a) * i / steps));
            };
            samples.push_back({along(from.x, to.x), along(from.y, to.y)});
        }
    }
    // The press, the moves, and the release on the last move's point.
    const int intervals = static_cast<int>(samples.size()) + 1;
    // With 2 samples and 300 ms there are 3 intervals: press at 0, moves at 100 and 200, release
    // at 300.
    auto at = [&](int index) {
        return static_cast<int>(static_cast<long long>(duration_ms) * index / intervals);
    };
    path.push_back({InputEvent::stylus(InputKind::stylus_down, points.front().x, points.front().y), 0});
    for (std::size_t i = 0; i < samples.size(); ++i)
        path.push_back({InputEvent::stylus(InputKind::stylus_move, samples[i].x, samples[i].y),
            at(static_cast<int>(i) + 1)});
    path.push_back({InputEvent::stylus(InputKind::stylus_up, points.back().x, points.back().y), duration_ms});
    return path;
}

} // namespace platform
