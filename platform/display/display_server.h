#pragma once

// The device tool reaches the screen of a running program through a socket in the root's
// runtime directory: it injects taps, strokes and keys, and reads the last presented frame.
// Only peers of our own uid are served.

#include "platform/display/frame.h"
#include "platform/display/input_event.h"
#include "platform/ui/socket_server.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace platform {

class Screen;

class DisplayServer {
public:
    // Null when another live process already serves this root's screen, or the socket
    // cannot be made.
    static std::unique_ptr<DisplayServer> start(Screen& screen);
    ~DisplayServer();
    DisplayServer(const DisplayServer&) = delete;
    DisplayServer& operator=(const DisplayServer&) = delete;

private:
    explicit DisplayServer(Screen& screen);
    Served serve(ServedConnection& connection, std::span<const char> request);

    Screen& screen;
    std::unique_ptr<SocketServer> socket;
};

// Client side. False (last error ERROR_PIPE_NOT_CONNECTED) when no program shows the screen.
bool send_display_input(const InputEvent& event);

// The frame the running program presented last; nothing when none runs or none was shown.
std::optional<Frame> fetch_presented_frame();

// How many frames the running program has presented; nothing when none runs or none was shown.
// Cheaper than a frame, so that a watcher can count frames without disturbing what it counts.
std::optional<std::uint64_t> fetch_presented_count();

} // namespace platform
