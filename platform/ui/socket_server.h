#pragma once

// The accepting end of a socket in the runtime directory: a thread of its own takes each
// connection of a peer with our uid and hands it to the handler, until the server is
// destroyed, which stops the thread and removes the socket file. In a child made by fork,
// which has neither the thread nor a claim to the socket, destroying it touches neither.

#include "platform/unix_socket.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace platform {

class SocketServer {
public:
    using Handler = std::function<void(UniqueFd connection)>;

    // Null when the wake-up pipe cannot be made.
    static std::unique_ptr<SocketServer> start(
        std::filesystem::path path, UniqueFd listener, Handler handler);
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    const std::filesystem::path& path() const { return socket_path; }

private:
    SocketServer(std::filesystem::path path, UniqueFd listener, UniqueFd wake_read, UniqueFd wake_write,
        Handler handler);
    void run();

    // Kept from the start: the process may point at another root before the server ends.
    std::filesystem::path socket_path;
    UniqueFd listener;
    UniqueFd wake_read;
    UniqueFd wake_write;
    Handler handler;
    pid_t owner = getpid();
    std::unique_ptr<std::thread> thread;
};

} // namespace platform
