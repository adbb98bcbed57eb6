#pragma once

// One client's connection to a socket the process serves (internal to the socket loop). The
// loop reads its requests; an answer may come from any thread, for a request whose work runs
// elsewhere (a window procedure on its own thread).

#include "platform/unix_socket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace platform {

class ServedConnection {
public:
    using Clock = std::chrono::steady_clock;

    // Watched by the loop's epoll from the start; its first request is due within request_time.
    ServedConnection(
        UniqueFd fd, int epoll_fd, std::uint64_t id, SocketKind kind, Clock::duration request_time);
    ServedConnection(const ServedConnection&) = delete;
    ServedConnection& operator=(const ServedConnection&) = delete;

    // Sends bytes (stream) or one packet (seqpacket); what the socket cannot take at once goes
    // out as it drains. A closed connection takes nothing. Any thread.
    void send(const void* data, std::size_t size);
    // Called by a handler before it hands its request to another thread: the connection then
    // reads nothing more and is given up if no answer comes within the limit.
    void await_answer(Clock::duration limit);
    // Answers the request in flight and lets the connection read its next one. Any thread.
    void answer(const void* data, std::size_t size, Clock::duration next_request_time);
    // True once a thread that waits on its own epoll (a window's thread) has taken the
    // connection over from the loop.
    bool thread_owned();

    // The rest is for the loop's thread.
    std::uint64_t id() const { return key; }
    int fd() const { return socket.get(); }
    SocketKind kind() const { return socket_kind; }

    // After a handler that answered at once: the next request may come.
    void end_request(Clock::duration next_request_time);
    // When input comes while a request is in flight: true when it must wait for the answer,
    // and the connection then stops watching for it until the answer has gone.
    bool hold_input();
    // Sends what waits; false when the peer is gone.
    bool flush();
    void close();
    // Leaves the loop's epoll for a thread's, under that thread's id for it; the loop must
    // forget the connection at once.
    void move_to(int thread_epoll_fd, std::uint64_t thread_id_for_it);

    bool closed();
    bool in_flight();
    bool has_input_waiting();
    Clock::time_point deadline();

    // The bytes of a stream request read so far (the loop's alone).
    std::string partial;

private:
    void queue_locked(const void* data, std::size_t size);
    bool flush_locked();
    void update_interest_locked();

    std::mutex lock;
    UniqueFd socket;
    int epoll_fd = -1;
    std::uint64_t key = 0;
    SocketKind socket_kind = SocketKind::seqpacket;
    bool is_closed = false;
    bool request_in_flight = false;
    bool input_held = false;
    bool failed = false;
    bool moved = false;
    std::uint32_t interest = 0;
    Clock::time_point due = Clock::time_point::max();
    std::deque<std::string> output;
    std::size_t output_offset = 0;
};

} // namespace platform
