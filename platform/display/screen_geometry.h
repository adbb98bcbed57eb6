#pragma once

// The simulated screen's size, density and orientation, from the host settings
// (screen_width, screen_height, screen_dpi, screen_orientation). Orientations 1 and 3 are
// rotated by a quarter turn, which swaps width and height.

namespace platform {

struct ScreenGeometry {
    int width = 240;
    int height = 320;
    int dpi = 96;
    int orientation = 0; // 0 to 3
};

ScreenGeometry current_screen_geometry();

// Screens larger than these are no phone's; a setting outside them is read as the default.
inline constexpr int largest_screen_side = 4096;
inline constexpr int largest_screen_dpi = 1000;

// Sets the screen's width, height (both as it stands upright) and dots per inch, each within
// the ranges above. A program reads its screen when it starts: the ones running keep theirs, as
// their display cannot change its size. False for a size out of range or settings that cannot
// be written.
bool set_screen(int width, int height, int dpi);

// Turns the screen (0 to 3; anything else fails) and tells the top-level windows of every
// program of the root with WM_SETTINGCHANGE (SETTINGCHANGE_RESET), posted so that a busy
// program cannot hold the caller. Returns the number of windows told, or -1.
int rotate_screen(int orientation);

// A length of the shell's furniture (menu bar, input panel) given at 96 dots per inch.
int scaled_to_screen(int length_at_96_dpi);

} // namespace platform
