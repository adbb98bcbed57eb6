#pragma once

// The full-screen display kit: a back buffer of the screen's size that the program draws
// into and presents, one frame at a time. Presented frames go to the screen (screen.h).

#include "platform/gdi/surface.h"
#include "platform/types.h"

#include <memory>

namespace platform {

struct DisplayParameters {
    int width = 0;
    int height = 0;
    int orientation = 0;
    int swap_effect = 1;
};

class Display {
public:
    // Null when the display cannot be made (switch "Display::Create"). Writes the effective
    // width, height, orientation (the screen's own) and swap effect back into the parameters.
    // The window becomes the screen's input window.
    static std::unique_ptr<Display> Create(HWND window, DisplayParameters& parameters);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // False means: do not draw now (switch "Display::begin_frame").
    bool begin_frame();

    // The surface the frame is drawn into. It keeps what the last frame left in it.
    Surface& back_buffer() { return *buffer; }

    // Shows the back buffer. False when presenting failed (switch "Display::present").
    bool present();

    // The screen's orientation 0 to 3; -1 when the query fails (switch
    // "Display::orientation").
    static int orientation();

private:
    explicit Display(std::unique_ptr<Surface> buffer);

    std::unique_ptr<Surface> buffer;
};

// Copies the last presented frame into the top-left corner of a surface, clipped to both;
// the parts the frame does not cover are black. This is what reading the screen's device
// context gives.
void copy_screen_into(Surface& target);

} // namespace platform
