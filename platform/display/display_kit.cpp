/*
 * Gives the program a memory surface of the screen's size to draw in and hands its pixels to the
 * screen on each present. Named failure switches can make creation, frame start, presenting and
 * the orientation query fail on demand. Reading the screen back goes through a separate function
 * that copies into a caller's surface.
 */
#include "platform/display/display_kit.h"

#include "platform/display/screen.h"
#include "platform/display/screen_geometry.h"
#include "platform/fail_switch.h"
#include "platform/gdi/screen_dc.h"

#include <cstring>

namespace platform {

std::unique_ptr<Display> Display::Create(HWND window, DisplayParameters& parameters)
{
    if (should_fail("Display::Create")) {
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    ScreenGeometry screen = current_screen_geometry();
    auto buffer = create_memory_surface(screen.width, screen.height);
    if (!buffer || !buffer->pixels()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    parameters.width = screen.width;
    parameters.height = screen.height;
    parameters.orientation = screen.orientation;
    // Only 0 to 2 are accepted; a 5 or a -1 comes back to the caller as 1.
    if (parameters.swap_effect < 0 || parameters.swap_effect > 2)
        parameters.swap_effect = 1;
    // Done after the last check that can fail, so a failed call leaves the input window as it was.
    Screen::instance().set_input_window(window);
    return std::unique_ptr<Display>(new Display(std::move(buffer)));
}

Display::Display(std::unique_ptr<Surface> buffer)
    : buffer(std::move(buffer))
{
}

Display::~Display() = default;

bool Display::begin_frame()
{
    // Unlike the other switches, this one sets no last error.
    return !should_fail("Display::begin_frame");
}

bool Display::present()
{
    if (should_fail("Display::present")) {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    Screen::instance().present(buffer->pixels(), buffer->pitch(), buffer->width(), buffer->height());
    return true;
}

int Display::orientation()
{
    if (should_fail("Display::orientation")) {
        SetLastError(ERROR_GEN_FAILURE);
        return -1;
    }
    return current_screen_geometry().orientation;
}

void copy_screen_into(Surface& target)
{
    if (!target.pixels())
        return;
    // Cleared before the copy, so whatever the frame does not reach stays black. Pixels take 2
    // bytes: a row 240 wide clears 480.
    for (int y = 0; y < target.height(); ++y)
        std::memset(target.row(y), 0, static_cast<std::size_t>(target.width()) * 2);
    read_screen([&](const Surface& screen) {
        copy_pixels(target, 0, 0, screen, 0, 0, target.width(), target.height());
    });
}

} // namespace platform
