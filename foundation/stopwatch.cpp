#include "foundation/stopwatch.h"

#include "platform/state/clock.h"

namespace foundation {

namespace {

constexpr double seconds_per_tick = 0.001;

// Ticks are subtracted as unsigned 32-bit values, so a duration that spans the wrap of the
// tick count stays right.
std::uint32_t ticks_since(double start, std::uint32_t now)
{
    return now - static_cast<std::uint32_t>(start);
}

} // namespace

std::uint32_t tick_now()
{
    return platform::GetTickCount();
}

Stopwatch::Stopwatch()
{
    restart();
}

double Stopwatch::restart()
{
    start = static_cast<double>(tick_now());
    return start;
}

double Stopwatch::elapsed() const
{
    return ticks_since(start, tick_now()) * seconds_per_tick;
}

double Stopwatch::lap()
{
    std::uint32_t now = tick_now();
    std::uint32_t passed = ticks_since(start, now);
    start = static_cast<double>(now);
    return passed * seconds_per_tick;
}

} // namespace foundation
