#pragma once

// Measures durations in seconds from the system tick count (load times, frame steps).

#include <cstdint>

namespace foundation {

// The raw tick count in milliseconds; it wraps after about 49.7 days.
std::uint32_t tick_now();

class Stopwatch {
public:
    Stopwatch();

    // The new start tick.
    double restart();
    double elapsed() const;
    // The seconds since the start; then starts again.
    double lap();

private:
    double start = 0.0;
};

} // namespace foundation
