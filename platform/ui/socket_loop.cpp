#include "platform/ui/socket_loop.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// Listener ids carry the top bit, so that one epoll tells them from connections; 0 is the
// wake-up descriptor.
constexpr std::uint64_t listener_bit = 1ull << 63;
constexpr std::uint64_t wake_id = 0;

// A full loop looks at its deadlines at least this often, so that a deadline renewed by
// another thread's answer is never waited past for long.
constexpr auto longest_wait = std::chrono::seconds(1);

// Connections taken from one listener per wake-up, so that a flood of connects cannot starve
// the requests of connections already open.
constexpr int accepts_per_wake = 64;

bool watch(int epoll, int fd, std::uint64_t id)
{
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = id;
    return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

} // namespace

SocketLoop* SocketLoop::of_this_process()
{
    static std::mutex lock;
    static SocketLoop* loop = nullptr;
    static pid_t made_in = 0;
    std::lock_guard guard(lock);
    // A child made by fork has the parent's loop without its thread: it makes its own and
    // leaves the parent's alone.
    if (loop && made_in == getpid())
        return loop;
    UniqueFd epoll(epoll_create1(EPOLL_CLOEXEC));
    UniqueFd wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!epoll.valid() || !wake.valid() || !watch(epoll.get(), wake.get(), wake_id))
        return nullptr;
    // The loop lives as long as the process: servers may end during static destruction.
    loop = new SocketLoop(std::move(epoll), std::move(wake));
    made_in = getpid();
    return loop;
}

SocketLoop::SocketLoop(UniqueFd epoll, UniqueFd wake)
    : epoll(std::move(epoll))
    , wake(std::move(wake))
{
    std::thread thread([this] { run(); });
    loop_thread = thread.get_id();
    thread.detach();
}

std::uint64_t SocketLoop::add(UniqueFd listener, const ServeLimits& limits, SocketServer::Handler handler)
{
    fcntl(listener.get(), F_SETFL, fcntl(listener.get(), F_GETFL) | O_NONBLOCK);
    auto listening = std::make_unique<Listening>();
    listening->fd = std::move(listener);
    listening->limits = limits;
    listening->handler = std::move(handler);
    std::uint64_t id = 0;
    {
        std::lock_guard guard(command_lock);
        id = listener_bit | next_listener++;
    }
    post(Command {id, std::move(listening)});
    return id;
}

void SocketLoop::remove(std::uint64_t id)
{
    if (std::this_thread::get_id() == loop_thread) {
        stop_listening(id);
        return;
    }
    std::uint64_t ticket = 0;
    {
        std::lock_guard guard(command_lock);
        commands.push_back(Command {id, nullptr});
        ticket = ++posted;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wake.get(), &one, sizeof one);
    std::unique_lock guard(command_lock);
    commands_done.wait(guard, [&] { return finished >= ticket; });
}

void SocketLoop::post(Command command)
{
    {
        std::lock_guard guard(command_lock);
        commands.push_back(std::move(command));
        ++posted;
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wake.get(), &one, sizeof one);
}

void SocketLoop::run()
{
    epoll_event events[64];
    for (;;) {
        int ready = epoll_wait(epoll.get(), events, 64, wait_ms());
        if (ready < 0 && errno != EINTR)
            continue;
        for (int i = 0; i < ready; ++i) {
            std::uint64_t id = events[i].data.u64;
            if (id == wake_id) {
                run_commands();
            } else if (id & listener_bit) {
                if (auto found = listeners.find(id); found != listeners.end())
                    accept_all(id, *found->second);
            } else {
                serve(id, events[i].events);
            }
        }
        if (Clock::now() >= next_check)
            expire();
    }
}

void SocketLoop::run_commands()
{
    std::uint64_t count = 0;
    [[maybe_unused]] auto got = read(wake.get(), &count, sizeof count);
    std::vector<Command> taken;
    {
        std::lock_guard guard(command_lock);
        taken.swap(commands);
    }
    for (auto& command : taken) {
        if (command.added)
            start_listening(command.id, std::move(command.added));
        else
            stop_listening(command.id);
    }
    {
        std::lock_guard guard(command_lock);
        finished += taken.size();
    }
    commands_done.notify_all();
}

void SocketLoop::start_listening(std::uint64_t id, std::unique_ptr<Listening> listening)
{
    // The buffer grows to the longest packet any socket takes, plus the byte that shows a
    // longer one; it is made once, not per message.
    std::size_t wanted = listening->limits.request_bytes + 1;
    if (wanted > buffer_size) {
        buffer.reset(new char[wanted]);
        buffer_size = wanted;
    }
    if (!watch(epoll.get(), listening->fd.get(), id))
        return;
    listeners.emplace(id, std::move(listening));
}

void SocketLoop::stop_listening(std::uint64_t id)
{
    auto found = listeners.find(id);
    if (found == listeners.end())
        return;
    epoll_ctl(epoll.get(), EPOLL_CTL_DEL, found->second->fd.get(), nullptr);
    std::vector<std::uint64_t> theirs;
    for (const auto& [key, entry] : connections)
        if (entry.listener == id)
            theirs.push_back(key);
    for (auto key : theirs)
        drop(key);
    listeners.erase(found);
}

void SocketLoop::accept_all(std::uint64_t listener_id, Listening& listening)
{
    for (int i = 0; i < accepts_per_wake; ++i) {
        UniqueFd fd(accept4(listening.fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd.valid())
            return;
        if (!peer_is_same_user(fd.get()))
            continue;
        if (listening.connections >= listening.limits.max_connections && !make_room(listener_id))
            continue;
        std::uint64_t id = next_connection++;
        auto connection = std::make_shared<ServedConnection>(
            std::move(fd), epoll.get(), id, listening.limits.kind, listening.limits.request_time);
        if (connection->closed())
            continue;
        next_check = std::min(next_check, connection->deadline());
        connections.emplace(id, Entry {std::move(connection), listener_id});
        ++listening.connections;
    }
}

// A new client takes the place of the one that has idled longest; connections with a request
// in flight or one waiting to be read are never given up for it.
bool SocketLoop::make_room(std::uint64_t listener_id)
{
    std::uint64_t victim = 0;
    auto oldest = Clock::time_point::max();
    for (const auto& [key, entry] : connections) {
        if (entry.listener != listener_id || entry.connection->in_flight())
            continue;
        auto due = entry.connection->deadline();
        if (due < oldest && !entry.connection->has_input_waiting()) {
            oldest = due;
            victim = key;
        }
    }
    if (!victim)
        return false;
    drop(victim);
    return true;
}

void SocketLoop::serve(std::uint64_t id, std::uint32_t events)
{
    auto found = connections.find(id);
    if (found == connections.end())
        return;
    Entry entry = found->second;
    auto listening = listeners.find(entry.listener);
    if (listening == listeners.end() || entry.connection->closed()) {
        drop(id);
        return;
    }
    if ((events & EPOLLOUT) && !entry.connection->flush()) {
        drop(id);
        return;
    }
    // What a client sent before it hung up is still served.
    if (events & EPOLLIN) {
        if (!entry.connection->hold_input())
            read_request(entry, *listening->second);
    } else if (events & (EPOLLHUP | EPOLLRDHUP | EPOLLERR))
        drop(id);
}

void SocketLoop::read_request(const Entry& entry, Listening& listening)
{
    auto& connection = *entry.connection;
    std::uint64_t id = connection.id();
    const std::size_t limit = listening.limits.request_bytes;
    if (connection.kind() == SocketKind::seqpacket) {
        ssize_t got = recv(connection.fd(), buffer.get(), limit + 1, MSG_DONTWAIT | MSG_TRUNC);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (got <= 0) {
            drop(id);
            return;
        }
        dispatch(entry, listening, {buffer.get(), std::min(static_cast<std::size_t>(got), limit + 1)});
        return;
    }
    std::size_t have = connection.partial.size();
    connection.partial.resize(limit);
    ssize_t got = recv(connection.fd(), connection.partial.data() + have, limit - have, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        connection.partial.resize(have);
        return;
    }
    if (got <= 0) {
        drop(id);
        return;
    }
    connection.partial.resize(have + static_cast<std::size_t>(got));
    if (connection.partial.size() < limit)
        return;
    dispatch(entry, listening, connection.partial);
    connection.partial.clear();
}

void SocketLoop::dispatch(const Entry& entry, Listening& listening, std::span<const char> request)
{
    auto& connection = *entry.connection;
    const std::uint64_t id = connection.id();
    Served verdict = Served::close;
    // A handler that fails (out of memory, say) costs its client the connection, never the
    // program or the other clients.
    try {
        verdict = listening.handler(entry.connection, request);
    } catch (...) {
        verdict = Served::close;
    }
    switch (verdict) {
    case Served::answered:
        connection.end_request(listening.limits.request_time);
        next_check = std::min(next_check, connection.deadline());
        break;
    case Served::in_flight:
        // Left alone: the thread that answers must not wait for the loop. Its time limit is
        // found by the next look at the deadlines.
        break;
    case Served::handed_over:
        forget(id);
        break;
    case Served::close:
        drop(id);
        break;
    }
}

void SocketLoop::drop(std::uint64_t id)
{
    auto found = connections.find(id);
    if (found == connections.end())
        return;
    found->second.connection->close();
    forget(id);
}

// The connection no longer counts against its listener's bound: it is closed, or its new
// owner bounds it.
void SocketLoop::forget(std::uint64_t id)
{
    auto found = connections.find(id);
    if (found == connections.end())
        return;
    if (auto listening = listeners.find(found->second.listener); listening != listeners.end())
        --listening->second->connections;
    connections.erase(found);
}

void SocketLoop::expire()
{
    auto now = Clock::now();
    next_check = connections.empty() ? Clock::time_point::max() : now + longest_wait;
    std::vector<std::uint64_t> ended;
    for (const auto& [key, entry] : connections) {
        auto due = entry.connection->deadline();
        if (due <= now || entry.connection->closed())
            ended.push_back(key);
        else
            next_check = std::min(next_check, due);
    }
    for (auto key : ended)
        drop(key);
}

int SocketLoop::wait_ms() const
{
    if (next_check == Clock::time_point::max())
        return -1;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(next_check - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

} // namespace platform
