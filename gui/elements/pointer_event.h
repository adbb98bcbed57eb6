#pragma once

#include <cstdint>

namespace gui {

// Stand-in until the element tree's input records land.
struct PointerEvent {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t time = 0;
    std::int32_t flag = 0;
    std::uint8_t down = 0;
    std::uint8_t cancelled = 0;
};

} // namespace gui
