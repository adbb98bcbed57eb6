#pragma once

// The size, orientation and density of the screen, which decide the layout scale and
// orientation of every form.

namespace foundation {

struct DisplayMetrics {
    int width = 0;
    int height = 0;
    struct {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    } screen;
    int orientation = 0; // 0 to 3
    int dpi = 0; // vertical dots per inch
};

DisplayMetrics get_display_metrics();
// Width, height, orientation and dots per inch; the rectangle follows from them.
bool same_display_metrics(const DisplayMetrics& a, const DisplayMetrics& b);

} // namespace foundation
