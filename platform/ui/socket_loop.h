#pragma once

// The one event loop of a process that serves all its sockets (internal to SocketServer): a
// thread that waits in epoll on every listener and connection and runs the handlers.

#include "platform/ui/served_connection.h"
#include "platform/ui/socket_server.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

class SocketLoop {
public:
    // The loop of the calling process, started on first use; a child made by fork gets one of
    // its own. Null when it cannot be made.
    static SocketLoop* of_this_process();

    // Starts serving the listener; the id names it for remove.
    std::uint64_t add(UniqueFd listener, const ServeLimits& limits, SocketServer::Handler handler);
    // Stops serving it and closes its connections; once it returns no handler of it runs.
    void remove(std::uint64_t id);

private:
    using Clock = ServedConnection::Clock;

    struct Listening {
        UniqueFd fd;
        ServeLimits limits;
        SocketServer::Handler handler;
        std::size_t connections = 0;
    };
    struct Entry {
        std::shared_ptr<ServedConnection> connection;
        std::uint64_t listener = 0;
    };
    struct Command {
        std::uint64_t id = 0;
        std::unique_ptr<Listening> added; // null: remove the listener
    };

    SocketLoop(UniqueFd epoll, UniqueFd wake);
    void run();
    void run_commands();
    void start_listening(std::uint64_t id, std::unique_ptr<Listening> listening);
    void stop_listening(std::uint64_t id);
    void accept_all(std::uint64_t listener_id, Listening& listening);
    bool make_room(std::uint64_t listener_id);
    void serve(std::uint64_t id, std::uint32_t events);
    void read_request(const Entry& entry, Listening& listening);
    void dispatch(const Entry& entry, Listening& listening, std::span<const char> request);
    void drop(std::uint64_t id);
    void forget(std::uint64_t id);
    void expire();
    int wait_ms() const;
    void post(Command command);

    UniqueFd epoll;
    UniqueFd wake;
    std::thread::id loop_thread;

    std::mutex command_lock;
    std::condition_variable commands_done;
    std::vector<Command> commands;
    std::uint64_t next_listener = 1;
    std::uint64_t posted = 0;
    std::uint64_t finished = 0;

    // The loop's thread alone touches these.
    std::unordered_map<std::uint64_t, std::unique_ptr<Listening>> listeners;
    std::unordered_map<std::uint64_t, Entry> connections;
    std::uint64_t next_connection = 1;
    std::unique_ptr<char[]> buffer; // one receive buffer for every packet, never cleared
    std::size_t buffer_size = 0;
    Clock::time_point next_check = Clock::time_point::max();
};

} // namespace platform
