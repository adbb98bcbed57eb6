#pragma once

// The arithmetic of anchors: how a child is sized and placed inside its parent along one axis,
// and how much room it asks of the parent's measure.

#include "gui/graphics/pair.h"

#include <cstdint>
#include <string_view>

namespace gui {

// The measured size range of an element along one axis. A preferred size of -1 marks a stale
// cache.
struct SizeRange {
    int preferred = -1;
    int minimum = 0;

    bool stale() const { return preferred == -1; }
    friend bool operator==(SizeRange, SizeRange) = default;
};

enum class Anchor : std::int32_t {
    min_side = 0,
    both_side = 1,
    max_side = 2,
    ratio = 3,
    center = 4,
    min_side_no_size = 5,
    max_side_no_size = 6,
    both_side_no_size = 7,
};

// Sets the kind when the text is exactly one of the eight names; any other text leaves it.
void parse_anchor(Anchor& kind, std::u16string_view text);

// The room a child takes in its parent's measure: 0 for the kinds that take no size.
int anchor_min_extent(Anchor kind, int border_min, int size, int border_max);
int anchor_size(Anchor kind, int border_min, int size, int border_max, int parent_extent);
int anchor_position(Anchor kind, int border_min, int size, int border_max, int parent_extent);

// Each component times 1 / divisor, truncated toward zero.
Pair divide_size(Pair size, double divisor);

} // namespace gui
