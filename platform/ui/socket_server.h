#pragma once

// The accepting end of a socket in the runtime directory. Every socket a process serves is
// served by one event loop of that process: connections of peers with our uid stay open for
// as many requests as they like, each connection has a time for each request rather than
// for each read, their number is bounded, and no thread is made for a connection or a
// message. Destroying the server stops serving it and removes the socket file; in a child
// made by fork, which has no claim to the socket, destroying it touches neither.

#include "platform/ui/served_connection.h"
#include "platform/unix_socket.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <unistd.h>

namespace platform {

class SocketLoop;

// What a handler made of a request.
enum class Served {
    answered, // the connection may send its next request
    in_flight, // ServedConnection::await_answer was called; the answer comes from another thread
    handed_over, // as in_flight, and a thread took the connection over (ServedConnection::move_to)
    close,
};

struct ServeLimits {
    SocketKind kind = SocketKind::seqpacket;
    // A stream request is exactly this long; a packet may be at most this long (a longer one
    // reaches the handler cut to one byte more, so that it can refuse it).
    std::size_t request_bytes = 0;
    std::size_t max_connections = 32;
    // From its accept or its last answer, a connection has this long to deliver a whole
    // request and take the answer; a client that trickles or idles is closed after it.
    std::chrono::milliseconds request_time {2000};
};

class SocketServer {
public:
    // Runs on the loop's thread, so it must not wait: work that waits is handed elsewhere and
    // answered from there. For a connection a thread took over, it runs on that thread, which
    // may do the work at once.
    using Handler = std::function<Served(
        const std::shared_ptr<ServedConnection>& connection, std::span<const char> request)>;

    // Null when the listener is invalid or the loop cannot be made.
    static std::unique_ptr<SocketServer> start(
        std::filesystem::path path, UniqueFd listener, const ServeLimits& limits, Handler handler);
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;

    const std::filesystem::path& path() const { return socket_path; }

private:
    SocketServer(std::filesystem::path path, SocketLoop& loop, std::uint64_t id);

    // Kept from the start: the process may point at another root before the server ends.
    std::filesystem::path socket_path;
    SocketLoop& loop;
    std::uint64_t id = 0;
    pid_t owner = getpid();
};

} // namespace platform
