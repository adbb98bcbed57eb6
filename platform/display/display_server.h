#pragma once

// The device tool reaches the screen of a running program through a socket in the root's
// runtime directory: it injects taps, strokes and keys, and reads the last presented frame.
// Only peers of our own uid are served.

#include "platform/display/frame.h"
#include "platform/display/input_event.h"
#include "platform/unix_socket.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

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
    DisplayServer(Screen& screen, std::filesystem::path path, UniqueFd listener, UniqueFd wake_read,
        UniqueFd wake_write);
    void run();
    void serve(int connection);

    Screen& screen;
    // Kept from the start: the process may point at another root before the server ends.
    std::filesystem::path path;
    UniqueFd listener;
    UniqueFd wake_read;
    UniqueFd wake_write;
    std::thread thread;
};

// Client side. False (last error ERROR_PIPE_NOT_CONNECTED) when no program shows the screen.
bool send_display_input(const InputEvent& event);

// The frame the running program presented last; nothing when none runs or none was shown.
std::optional<Frame> fetch_presented_frame();

} // namespace platform
