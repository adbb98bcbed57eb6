#pragma once

// The connections a thread serves itself (internal to the ui layer). A window's thread takes
// over each connection whose requests go to its windows, and reads them while it waits for
// messages, so that a request reaches the thread that runs it with no hand-over. Requests that
// come while the thread is busy wait in their socket until it next looks. The thread enforces
// each connection's time and the bound on how many it takes; the socket loop keeps serving the
// connections a thread cannot take.

#include "platform/types.h"
#include "platform/ui/served_connection.h"
#include "platform/ui/socket_server.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <sys/epoll.h>
#include <unordered_map>
#include <vector>

namespace platform::ui {

class ThreadConnections {
public:
    using Clock = ServedConnection::Clock;

    // Waits on the wake-up descriptor of the thread's queue together with the connections.
    explicit ThreadConnections(int wake_fd);
    ~ThreadConnections();
    ThreadConnections(const ThreadConnections&) = delete;
    ThreadConnections& operator=(const ThreadConnections&) = delete;

    // Any thread (the socket loop, from a handler): takes a seqpacket connection over, with the
    // limits and handler of its socket. False when the thread already serves as many as the
    // limits allow, or in a child made by fork, which shares the parent's descriptors.
    bool adopt(const std::shared_ptr<ServedConnection>& connection, const ServeLimits& limits,
        const SocketServer::Handler& handler);

    // The rest is for the owning thread.

    // Readable whenever the wake-up descriptor or a connection has something.
    int descriptor() const;
    // Waits up to timeout_ms (-1: no limit, shortened to the next connection's deadline) for
    // the wake-up descriptor or a connection. Returns how many were ready; woken tells whether
    // the wake-up descriptor was. The ready connections are kept for serve_ready.
    int wait(int timeout_ms, bool& woken);
    // Serves every request that waits, then gives up the connections past their time. Window
    // procedures run inside it and may come back into it.
    void serve_ready();

private:
    struct Entry {
        std::shared_ptr<ServedConnection> connection;
        ServeLimits limits;
        SocketServer::Handler handler;
    };
    static constexpr std::size_t events_per_look = 16;

    bool in_owner_process() const;
    void serve(std::uint64_t id, std::uint32_t events);
    void read_request(std::uint64_t id, Entry& entry);
    void dispatch(std::uint64_t id, Entry& entry, std::span<const char> request);
    std::shared_ptr<Entry> find(std::uint64_t id);
    void drop(std::uint64_t id);
    void expire_due();
    void note_deadline(ServedConnection& connection);
    int wait_ms(int limit) const;
    char* buffer_for(std::size_t depth, std::size_t size);

    UniqueFd epoll;
    int wake_fd = -1;
    DWORD owner_process = 0;

    std::mutex lock; // the loop adds while the thread serves
    std::unordered_map<std::uint64_t, std::shared_ptr<Entry>> entries;
    std::uint64_t next_id = 1;
    std::atomic<std::size_t> count {0};
    std::atomic<bool> adopted {false};

    // The owning thread's alone.
    std::array<epoll_event, events_per_look> pending {};
    int pending_count = 0;
    Clock::time_point next_check = Clock::time_point::max();
    // One receive buffer for each depth of requests served inside window procedures, made once
    // and never cleared: a request's bytes stay put while its procedure runs.
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<std::size_t> buffer_sizes;
    std::size_t depth = 0;
};

} // namespace platform::ui
