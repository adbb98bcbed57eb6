#include "platform/ui/thread_connections.h"

#include "platform/ui/messages.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace platform::ui {

namespace {

constexpr std::uint64_t wake_id = 0;

// As in the socket loop: deadlines renewed by another thread's answer are looked at again at
// least this often.
constexpr auto longest_wait = std::chrono::seconds(1);

} // namespace

ThreadConnections::ThreadConnections(int wake_fd)
    : epoll(epoll_create1(EPOLL_CLOEXEC))
    , wake_fd(wake_fd)
    , owner_process(GetCurrentProcessId())
{
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = wake_id;
    // Without the epoll the thread waits on its wake-up descriptor alone and takes nothing over.
    if (epoll.valid() && epoll_ctl(epoll.get(), EPOLL_CTL_ADD, wake_fd, &event) != 0)
        epoll.reset();
}

ThreadConnections::~ThreadConnections()
{
    // A child made by fork shares the parent's epoll: a close here would take the parent's
    // connections out of it.
    if (!in_owner_process())
        return;
    std::lock_guard guard(lock);
    for (auto& [id, entry] : entries)
        entry->connection->close();
}

bool ThreadConnections::in_owner_process() const
{
    return GetCurrentProcessId() == owner_process;
}

int ThreadConnections::descriptor() const
{
    return epoll.valid() && in_owner_process() ? epoll.get() : wake_fd;
}

bool ThreadConnections::adopt(const std::shared_ptr<ServedConnection>& connection, const ServeLimits& limits,
    const SocketServer::Handler& handler)
{
    if (!epoll.valid() || !in_owner_process() || limits.kind != SocketKind::seqpacket)
        return false;
    std::uint64_t id = 0;
    {
        std::lock_guard guard(lock);
        if (entries.size() >= limits.max_connections)
            return false;
        id = next_id++;
        // Listed before it is watched, so that its first event finds it.
        entries.emplace(id, std::make_shared<Entry>(Entry {connection, limits, handler}));
        count.store(entries.size());
    }
    connection->move_to(epoll.get(), id);
    adopted.store(true);
    return true;
}

int ThreadConnections::wait(int timeout_ms, bool& woken)
{
    woken = false;
    if (descriptor() == wake_fd) {
        pollfd fd {wake_fd, POLLIN, 0};
        int ready = poll(&fd, 1, timeout_ms);
        woken = ready > 0 && (fd.revents & POLLIN);
        return std::max(ready, 0);
    }
    if (count.load() != 0)
        expire_due();
    int ready = epoll_wait(epoll.get(), pending.data(), events_per_look, wait_ms(timeout_ms));
    pending_count = std::max(ready, 0);
    for (int i = 0; i < pending_count; ++i)
        woken = woken || pending[i].data.u64 == wake_id;
    return pending_count;
}

[[gnu::hot]] void ThreadConnections::serve_ready()
{
    if (count.load() == 0 || !in_owner_process()) {
        pending_count = 0;
        return;
    }
    // Procedures served below may wait, and so come back here: each level has its own events.
    std::array<epoll_event, events_per_look> ready;
    int ready_count = pending_count;
    if (ready_count > 0) {
        std::copy_n(pending.begin(), ready_count, ready.begin());
        pending_count = 0;
    } else {
        ready_count = std::max(epoll_wait(epoll.get(), ready.data(), events_per_look, 0), 0);
    }
    for (int i = 0; i < ready_count; ++i)
        if (ready[i].data.u64 != wake_id)
            serve(ready[i].data.u64, ready[i].events);
    expire_due();
}

std::shared_ptr<ThreadConnections::Entry> ThreadConnections::find(std::uint64_t id)
{
    std::lock_guard guard(lock);
    auto found = entries.find(id);
    return found == entries.end() ? nullptr : found->second;
}

void ThreadConnections::serve(std::uint64_t id, std::uint32_t events)
{
    auto entry = find(id);
    if (!entry)
        return;
    auto& connection = *entry->connection;
    if (connection.closed() || ((events & EPOLLOUT) && !connection.flush())) {
        drop(id);
        return;
    }
    // What a client sent before it hung up is still served.
    if (events & EPOLLIN) {
        if (!connection.hold_input())
            read_request(id, *entry);
    } else if (events & (EPOLLHUP | EPOLLRDHUP | EPOLLERR)) {
        drop(id);
    }
}

char* ThreadConnections::buffer_for(std::size_t level, std::size_t size)
{
    if (buffers.size() <= level) {
        buffers.resize(level + 1);
        buffer_sizes.resize(level + 1, 0);
    }
    if (buffer_sizes[level] < size) {
        buffers[level] = std::make_unique_for_overwrite<char[]>(size);
        buffer_sizes[level] = size;
    }
    return buffers[level].get();
}

void ThreadConnections::read_request(std::uint64_t id, Entry& entry)
{
    auto& connection = *entry.connection;
    const std::size_t limit = entry.limits.request_bytes;
    char* buffer = nullptr;
    // A buffer that cannot be made costs this client its connection, not the thread its wait.
    try {
        buffer = buffer_for(depth, limit + 1);
    } catch (...) {
        drop(id);
        return;
    }
    ssize_t got = recv(connection.fd(), buffer, limit + 1, MSG_DONTWAIT | MSG_TRUNC);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (got <= 0) {
        drop(id);
        return;
    }
    dispatch(id, entry, {buffer, std::min(static_cast<std::size_t>(got), limit + 1)});
}

void ThreadConnections::dispatch(std::uint64_t id, Entry& entry, std::span<const char> request)
{
    auto& connection = *entry.connection;
    Served verdict = Served::close;
    ++depth;
    // As in the socket loop: a request that fails costs its client the connection, never the
    // program or the other clients.
    try {
        verdict = entry.handler(entry.connection, request);
    } catch (...) {
        verdict = Served::close;
    }
    --depth;
    switch (verdict) {
    case Served::answered:
        connection.end_request(entry.limits.request_time);
        note_deadline(connection);
        break;
    case Served::in_flight:
    case Served::handed_over:
        note_deadline(connection);
        break;
    case Served::close:
        drop(id);
        break;
    }
}

void ThreadConnections::note_deadline(ServedConnection& connection)
{
    next_check = std::min(next_check, connection.deadline());
}

void ThreadConnections::drop(std::uint64_t id)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard guard(lock);
        auto found = entries.find(id);
        if (found == entries.end())
            return;
        entry = std::move(found->second);
        entries.erase(found);
        count.store(entries.size());
    }
    entry->connection->close();
}

// A connection whose thread was busy past its deadline still has its request served first: a
// connection is given up only when it is past its time with nothing waiting to be read, or
// when the answer to its request did not come in time.
void ThreadConnections::expire_due()
{
    auto now = Clock::now();
    // A connection taken over since the last look has a deadline this thread has not seen.
    if (adopted.exchange(false))
        next_check = now;
    if (now < next_check)
        return;
    std::vector<std::uint64_t> ended;
    {
        std::lock_guard guard(lock);
        next_check = entries.empty() ? Clock::time_point::max() : now + longest_wait;
        for (const auto& [id, entry] : entries) {
            auto& connection = *entry->connection;
            auto due = connection.deadline();
            if (connection.closed()
                || (due <= now && (connection.in_flight() || !connection.has_input_waiting())))
                ended.push_back(id);
            else if (due > now)
                next_check = std::min(next_check, due);
        }
    }
    for (auto id : ended)
        drop(id);
}

int ThreadConnections::wait_ms(int limit) const
{
    if (count.load() == 0 || next_check == Clock::time_point::max())
        return limit;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next_check - Clock::now()).count();
    left = std::clamp<long long>(left, 0, 1000);
    return limit < 0 ? static_cast<int>(left) : static_cast<int>(std::min<long long>(left, limit));
}

} // namespace platform::ui
