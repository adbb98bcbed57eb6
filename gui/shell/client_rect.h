#pragma once

namespace gui {

// The usable client area, with the screen's orientation and density.
struct ClientRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int orientation = 0;
    int dots_per_inch = 96;
};

} // namespace gui
