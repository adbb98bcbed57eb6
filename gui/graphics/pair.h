#pragma once

// Integer pairs used for points (x, y) and sizes (w, h) alike.

namespace gui {

struct Pair {
    int x = 0;
    int y = 0;

    friend constexpr Pair operator+(Pair a, Pair b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Pair operator-(Pair a, Pair b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr bool operator==(Pair a, Pair b) = default;
};

// Both components multiplied and truncated toward zero.
constexpr Pair scaled_pair(Pair p, double factor)
{
    return {static_cast<int>(p.x * factor), static_cast<int>(p.y * factor)};
}

constexpr Pair point_max(Pair a, Pair b)
{
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
}

constexpr Pair point_min(Pair a, Pair b)
{
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
}

} // namespace gui
