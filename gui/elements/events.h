#pragma once

// The input records the window procedure hands to the top form.

#include "gui/elements/key_table.h"
#include "gui/graphics/pair.h"

#include <cstdint>

namespace gui {

struct PointerEvent {
    int x = 0;
    int y = 0;
    std::uint32_t time = 0;
    // 0 for events from the window.
    int flag = 0;
    std::uint8_t down = 0;
    std::uint8_t cancelled = 0;

    Pair position() const { return {x, y}; }
};

struct KeyEvent {
    key::Code key_code = key::none;
    std::uint8_t down = 0;
    std::uint8_t first_press = 0;
};

} // namespace gui
