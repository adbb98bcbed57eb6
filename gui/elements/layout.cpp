/*
 * Computes with offsets from the parent's start, to which the caller adds the parent's position.
 * The size from anchor_size goes into anchor_position, so sizing comes first.
 */
#include "gui/elements/layout.h"

#include <algorithm>

namespace gui {

namespace {

bool takes_no_size(Anchor kind)
{
    return kind == Anchor::min_side_no_size || kind == Anchor::max_side_no_size
        || kind == Anchor::both_side_no_size;
}

} // namespace

void parse_anchor(Anchor& kind, std::u16string_view text)
{
    // Listed in the order of the Anchor values, because the index is cast to the kind.
    static constexpr std::u16string_view names[] = {u"MIN_SIDE", u"BOTH_SIDE", u"MAX_SIDE", u"RATIO",
        u"CENTER", u"MIN_SIDE_NO_SIZE", u"MAX_SIDE_NO_SIZE", u"BOTH_SIDE_NO_SIZE"};
    for (int i = 0; i < 8; ++i)
        if (text == names[i])
            kind = static_cast<Anchor>(i);
}

int anchor_min_extent(Anchor kind, int border_min, int size, int border_max)
{
    return takes_no_size(kind) ? 0 : border_min + size + border_max;
}

int anchor_size(Anchor kind, int border_min, int size, int border_max, int parent_extent)
{
    int inner = parent_extent - border_min - border_max;
    if (kind == Anchor::both_side || kind == Anchor::both_side_no_size)
        size = inner;
    // With a parent of 100 and borders of 10 and 20, inner is 70, but a min_side child may reach
    // 90 and a max_side child 80: each ignores its far border when space is short.
    int limit = inner;
    if (kind == Anchor::min_side)
        limit = parent_extent - border_min;
    else if (kind == Anchor::max_side)
        limit = parent_extent - border_max;
    if (!takes_no_size(kind))
        size = std::min(size, limit);
    return std::max(size, 0);
}

int anchor_position(Anchor kind, int border_min, int size, int border_max, int parent_extent)
{
    switch (kind) {
    case Anchor::max_side:
    case Anchor::max_side_no_size:
        return std::max(parent_extent - size - border_max, 0);
    case Anchor::center:
        // A size of 40 in a parent of 100 with borders 10 and 20 leaves 30, so the offset is 10 +
        // 15 = 25.
        return border_min + std::max((parent_extent - border_min - size - border_max) / 2, 0);
    default:
        return border_min;
    }
}

Pair divide_size(Pair size, double divisor)
{
    double factor = 1.0 / divisor;
    return {static_cast<int>(size.x * factor), static_cast<int>(size.y * factor)};
}

} // namespace gui
