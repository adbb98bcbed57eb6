#pragma once

// What shows the phone's screen on the host: an SDL window, or nothing (headless).

#include "platform/display/frame.h"
#include "platform/display/input_event.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class BackendKind { headless, sdl };

struct DialogButton {
    int id = 0;
    std::string text;
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual BackendKind kind() const = 0;

    // Shows a frame; a backend may show it a little later, on its own thread.
    virtual void show(const Frame& frame) = 0;

    // A modal message box; returns the id of the button the user chose (or the last one when
    // the box was closed), or -1 when the backend has no dialogs and the caller stands in.
    virtual int show_message_box(
        const std::string& caption, const std::string& text, const std::vector<DialogButton>& buttons)
        = 0;
};

// CORVANE_DISPLAY=sdl|headless; without it sdl when a display server is reachable. An sdl
// backend that cannot open its window leaves headless in its place.
BackendKind chosen_backend_kind();

std::unique_ptr<DisplayBackend> make_headless_backend();

// Null when no window can be opened. Input goes to the receiver from the backend's thread.
std::unique_ptr<DisplayBackend> make_sdl_backend(InputReceiver& receiver, int width, int height);

} // namespace platform
