/*
 * Sends bytes over a non-blocking socket and keeps its epoll registration in step with what the
 * connection can do next. Output the socket will not take waits in a list until flush is called,
 * and reading is paused meanwhile. A request runs from await_answer to answer or end_request, each
 * of which also sets a new deadline. Every public method takes the same lock, and the helpers
 * ending in _locked expect it to be held. A socket or epoll error only sets a flag, which closed
 * and flush report, and the descriptor stays open until close or destruction.
 */
#include "platform/ui/served_connection.h"

#include <cerrno>
#include <sys/epoll.h>
#include <sys/socket.h>

namespace platform {

ServedConnection::ServedConnection(
    UniqueFd fd, int epoll_fd, std::uint64_t id, SocketKind kind, Clock::duration request_time)
    : socket(std::move(fd))
    , epoll_fd(epoll_fd)
    , key(id)
    , socket_kind(kind)
    , due(Clock::now() + request_time)
{
    std::lock_guard guard(lock);
    // Registers the socket straight away, waiting for input and hang-up; if that fails, closed()
    // is already true when the constructor returns.
    update_interest_locked();
}

void ServedConnection::send(const void* data, std::size_t size)
{
    std::lock_guard guard(lock);
    if (is_closed || size == 0)
        return;
    queue_locked(data, size);
    update_interest_locked();
}

void ServedConnection::answer(const void* data, std::size_t size, Clock::duration next_request_time)
{
    std::lock_guard guard(lock);
    if (is_closed)
        return;
    // The bytes are queued before the request state is cleared, so the single interest update at
    // the end sees both. If some output is left over, it asks for EPOLLOUT and input stays off
    // until flush has drained it.
    queue_locked(data, size);
    request_in_flight = false;
    input_held = false;
    due = Clock::now() + next_request_time;
    update_interest_locked();
}

// Finishes a request without sending anything. No closed check is needed, since the interest
// update does nothing once the connection is closed.
void ServedConnection::end_request(Clock::duration next_request_time)
{
    std::lock_guard guard(lock);
    request_in_flight = false;
    input_held = false;
    due = Clock::now() + next_request_time;
    update_interest_locked();
}

// For input that arrives while a request is in flight. The registration is level-triggered, so
// unread bytes would wake epoll again and again unless EPOLLIN were dropped. False means the
// request has already ended and the watch was left as it was.
bool ServedConnection::hold_input()
{
    std::lock_guard guard(lock);
    if (!request_in_flight)
        return false;
    input_held = true;
    update_interest_locked();
    return true;
}

void ServedConnection::await_answer(Clock::duration limit)
{
    std::lock_guard guard(lock);
    // input_held is left alone, so with no output waiting the wanted events stay EPOLLRDHUP and
    // EPOLLIN, and no epoll_ctl call is made.
    request_in_flight = true;
    due = Clock::now() + limit;
    update_interest_locked();
}

bool ServedConnection::flush()
{
    std::lock_guard guard(lock);
    flush_locked();
    update_interest_locked();
    return !failed && !is_closed;
}

// What the socket takes at once goes straight from the caller's bytes; only the rest is copied
// to wait for the socket to drain.
void ServedConnection::queue_locked(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    // Sending directly is allowed only when nothing is waiting; otherwise the new bytes would
    // overtake older ones.
    if (output.empty() && !failed) {
        ssize_t sent = -1;
        do
            sent = ::send(socket.get(), bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            failed = true;
            return;
        }
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<std::size_t>(sent);
        }
        if (size == 0)
            return;
    }
    // If the socket took 600 of 1000 bytes, only the last 400 are copied here.
    output.emplace_back(bytes, size);
    flush_locked();
}

bool ServedConnection::flush_locked()
{
    while (!output.empty() && !failed) {
        const std::string& front = output.front();
        ssize_t sent = ::send(socket.get(), front.data() + output_offset, front.size() - output_offset,
            MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // A full socket is not a failure: the rest stays queued, and the interest update that
            // follows in the callers asks for EPOLLOUT.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            failed = true;
            return false;
        }
        // The offset counts only into the front block. After 600 of 1000 bytes the next send
        // starts at byte 600, and the block is dropped, with the offset back at 0, once all 1000
        // are out.
        output_offset += static_cast<std::size_t>(sent);
        if (output_offset == front.size()) {
            output.pop_front();
            output_offset = 0;
        }
    }
    return !failed;
}

void ServedConnection::update_interest_locked()
{
    if (is_closed)
        return;
    // A connection reads no further request while one is in flight or its answer waits to
    // go out, so a client cannot pile up work; a peer that hangs up is seen in every state.
    // While a request is in flight the connection goes on watching for input until some comes:
    // a client that waits for its answer costs no change of the watch in either direction.
    std::uint32_t wanted = EPOLLRDHUP;
    if (!output.empty())
        wanted |= EPOLLOUT;
    else if (!input_held)
        wanted |= EPOLLIN;
    if (wanted == interest)
        return;
    epoll_event event {};
    event.events = wanted;
    event.data.u64 = key;
    // EPOLLRDHUP is in every wanted set, so a registered socket never has interest 0, and 0 can
    // stand for not yet added to this epoll.
    int operation = interest == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    if (epoll_ctl(epoll_fd, operation, socket.get(), &event) == 0)
        interest = wanted;
    else
        failed = true;
}

void ServedConnection::close()
{
    std::lock_guard guard(lock);
    if (is_closed)
        return;
    is_closed = true;
    // Removal needs the descriptor still open, so it comes before the reset.
    epoll_ctl(epoll_fd, EPOLL_CTL_DEL, socket.get(), nullptr);
    socket.reset();
    output.clear();
}

void ServedConnection::move_to(int thread_epoll_fd, std::uint64_t thread_id_for_it)
{
    std::lock_guard guard(lock);
    if (is_closed)
        return;
    epoll_ctl(epoll_fd, EPOLL_CTL_DEL, socket.get(), nullptr);
    epoll_fd = thread_epoll_fd;
    key = thread_id_for_it;
    // Forces an add to the new epoll. With the old value kept, an unchanged set of events would
    // return early and leave the socket unwatched.
    interest = 0;
    moved = true;
    update_interest_locked();
}

bool ServedConnection::thread_owned()
{
    std::lock_guard guard(lock);
    return moved;
}

bool ServedConnection::closed()
{
    std::lock_guard guard(lock);
    // Also true after a failure, while the descriptor is still open and close() has yet to be
    // called.
    return is_closed || failed;
}

bool ServedConnection::in_flight()
{
    std::lock_guard guard(lock);
    return request_in_flight;
}

bool ServedConnection::has_input_waiting()
{
    std::lock_guard guard(lock);
    char probe = 0;
    // Peeking leaves the byte for the real reader. End of stream gives 0 and an empty socket -1,
    // so both count as no input.
    return !is_closed && recv(socket.get(), &probe, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

ServedConnection::Clock::time_point ServedConnection::deadline()
{
    std::lock_guard guard(lock);
    return due;
}

} // namespace platform
