#include "platform/ipc/msg_queue.h"

#include "platform/device_root.h"
#include "platform/fail_switch.h"
#include "platform/handles.h"
#include "platform/unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The largest message any queue carries, whatever its options say.
constexpr DWORD largest_message = 64 * 1024;

// A writer sends right after it connects. One that has sent nothing yet is set aside, so that
// the messages behind it are read meanwhile; it has this long to send, and at most
// most_set_aside wait at once (the oldest gives way).
constexpr auto set_aside_time = std::chrono::milliseconds(1000);
constexpr std::size_t most_set_aside = 16;

fs::path queue_socket(std::u16string_view name)
{
    return runtime_dir() / safe_file_name("mq-", name, ".sock");
}

struct SetAside {
    UniqueFd fd;
    std::chrono::steady_clock::time_point due;
};

class MsgQueue final : public KernelObject {
public:
    std::u16string name;
    fs::path socket_path; // fixed at creation: the root a queue was made on is its root
    MSGQUEUEOPTIONS options;
    UniqueFd listener; // the reader's end
    UniqueFd ownership; // the reader's lock on the name
    // Readable when a writer waits to be accepted or a set-aside writer has sent (or gone).
    UniqueFd watch;

    std::mutex lock; // the reader's state below
    std::deque<SetAside> set_aside;
    std::unique_ptr<char[]> packet; // made once, at the first read

    int wait_fd() const override { return watch.get(); }
    bool is_reader() const { return options.bReadAccess != FALSE; }
    DWORD max_message() const
    {
        return options.cbMaxMessage ? std::min(options.cbMaxMessage, largest_message) : largest_message;
    }
};

bool fail(DWORD error)
{
    SetLastError(error);
    return false;
}

// A live reader keeps an flock on the name; a socket without one is stale.
UniqueFd take_name(std::u16string_view name)
{
    auto path = runtime_dir() / safe_file_name("mq-", name, ".lock");
    UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid() || flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    return fd;
}

bool open_reader(MsgQueue& queue)
{
    queue.ownership = take_name(queue.name);
    if (!queue.ownership.valid())
        return fail(ERROR_ALREADY_EXISTS);
    const auto& path = queue.socket_path;
    std::error_code error;
    fs::remove(path, error); // left by a reader that died
    // The backlog admits one connection more than it is given: dwMaxMessages wait at most.
    int backlog = queue.options.dwMaxMessages ? static_cast<int>(queue.options.dwMaxMessages) - 1 : 64;
    queue.listener = listen_seqpacket(path, std::max(backlog, 0));
    queue.watch = UniqueFd(epoll_create1(EPOLL_CLOEXEC));
    if (!queue.listener.valid() || !queue.watch.valid())
        return fail(ERROR_GEN_FAILURE);
    fcntl(queue.listener.get(), F_SETFL, fcntl(queue.listener.get(), F_GETFL) | O_NONBLOCK);
    epoll_event event {};
    event.events = EPOLLIN;
    return epoll_ctl(queue.watch.get(), EPOLL_CTL_ADD, queue.listener.get(), &event) == 0
        || fail(ERROR_GEN_FAILURE);
}

enum class Look { message, too_small, nothing };

// One message from the writer on fd into the queue's packet buffer: its size, 0 when the
// writer sent nothing yet, -1 when the connection carries no message (closed, or more than
// the queue allows).
ssize_t take_message(MsgQueue& queue, int fd)
{
    ssize_t got = recv(fd, queue.packet.get(), queue.max_message() + 1, MSG_DONTWAIT | MSG_TRUNC);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    if (got <= 0 || static_cast<std::size_t>(got) > queue.max_message())
        return -1;
    return got;
}

void set_writer_aside(MsgQueue& queue, UniqueFd fd)
{
    if (queue.set_aside.size() >= most_set_aside)
        queue.set_aside.pop_front();
    epoll_event event {};
    event.events = EPOLLIN;
    if (epoll_ctl(queue.watch.get(), EPOLL_CTL_ADD, fd.get(), &event) != 0)
        return;
    queue.set_aside.push_back(SetAside {std::move(fd), std::chrono::steady_clock::now() + set_aside_time});
}

// The next message waiting, in the order writers connected: first the writers set aside,
// then those waiting to be accepted. Set-aside writers whose time is up are dropped.
Look look(MsgQueue& queue, void* buffer, DWORD size, DWORD* read)
{
    auto deliver = [&](ssize_t got) {
        if (static_cast<DWORD>(got) > size)
            return Look::too_small;
        std::copy_n(queue.packet.get(), got, static_cast<char*>(buffer));
        if (read)
            *read = static_cast<DWORD>(got);
        return Look::message;
    };
    auto now = std::chrono::steady_clock::now();
    for (auto it = queue.set_aside.begin(); it != queue.set_aside.end();) {
        ssize_t got = take_message(queue, it->fd.get());
        if (got == 0 && it->due > now) {
            ++it;
            continue;
        }
        it = queue.set_aside.erase(it); // closing the descriptor leaves the watch as well
        if (got > 0)
            return deliver(got);
    }
    for (;;) {
        UniqueFd connection(accept4(queue.listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.valid())
            return Look::nothing;
        if (!peer_is_same_user(connection.get()))
            continue;
        ssize_t got = take_message(queue, connection.get());
        if (got == 0)
            set_writer_aside(queue, std::move(connection));
        else if (got > 0)
            return deliver(got);
    }
}

bool write_to(const fs::path& socket_path, const void* data, DWORD size, DWORD timeout_ms)
{
    int send_timeout = timeout_ms == INFINITE ? 0 : static_cast<int>(std::max<DWORD>(timeout_ms, 1));
    UniqueFd fd = connect_seqpacket(socket_path, send_timeout);
    if (!fd.valid()) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ETIMEDOUT)
            return fail(ERROR_TIMEOUT);
        if (errno == EPERM)
            return fail(ERROR_ACCESS_DENIED);
        return fail(ERROR_PIPE_NOT_CONNECTED);
    }
    if (send(fd.get(), data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
        return fail(ERROR_PIPE_NOT_CONNECTED);
    return true;
}

} // namespace

HANDLE CreateMsgQueue(LPCWSTR name, const MSGQUEUEOPTIONS* options)
{
    if (should_fail("CreateMsgQueue")) {
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    if (!name || !*name || !options || options->dwSize != sizeof(MSGQUEUEOPTIONS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto queue = std::make_shared<MsgQueue>();
    queue->name = name;
    queue->socket_path = queue_socket(queue->name);
    queue->options = *options;
    if (queue->is_reader() && !open_reader(*queue))
        return nullptr;
    return make_handle(queue);
}

BOOL WriteMsgQueue(HANDLE handle, const void* data, DWORD size, DWORD timeout_ms, DWORD)
{
    auto queue = handle_object_as<MsgQueue>(handle);
    if (!queue)
        return fail(ERROR_INVALID_HANDLE);
    if (should_fail("WriteMsgQueue"))
        return fail(ERROR_GEN_FAILURE);
    if (size == 0 || !data || size > queue->max_message())
        return fail(ERROR_INSUFFICIENT_BUFFER);
    return write_to(queue->socket_path, data, size, timeout_ms);
}

BOOL ReadMsgQueue(HANDLE handle, void* buffer, DWORD size, DWORD* read, DWORD timeout_ms, DWORD* flags)
{
    auto queue = handle_object_as<MsgQueue>(handle);
    if (!queue || !queue->is_reader())
        return fail(ERROR_INVALID_HANDLE);
    if (read)
        *read = 0;
    if (flags)
        *flags = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        {
            std::lock_guard guard(queue->lock);
            if (!queue->packet)
                queue->packet.reset(new char[queue->max_message() + 1]);
            Look found = look(*queue, buffer, size, read);
            if (found == Look::message)
                return TRUE;
            if (found == Look::too_small)
                return fail(ERROR_INSUFFICIENT_BUFFER);
        }
        int timeout = -1;
        if (timeout_ms != INFINITE) {
            auto left
                = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return fail(ERROR_TIMEOUT);
            timeout = static_cast<int>(left.count());
        }
        pollfd fd {queue->watch.get(), POLLIN, 0};
        int ready = poll(&fd, 1, timeout);
        if (ready < 0 && errno != EINTR)
            return fail(ERROR_GEN_FAILURE);
    }
}

BOOL CloseMsgQueue(HANDLE queue)
{
    if (!handle_object_as<MsgQueue>(queue))
        return fail(ERROR_INVALID_HANDLE);
    return CloseHandle(queue);
}

std::u16string msg_queue_name(HANDLE handle)
{
    auto queue = handle_object_as<MsgQueue>(handle);
    return queue ? queue->name : std::u16string();
}

bool msg_queue_is_reader(HANDLE handle)
{
    auto queue = handle_object_as<MsgQueue>(handle);
    return queue && queue->is_reader();
}

bool write_named_msg_queue(std::u16string_view name, const void* data, DWORD size, DWORD timeout_ms)
{
    if (size == 0 || size > largest_message)
        return fail(ERROR_INSUFFICIENT_BUFFER);
    return write_to(queue_socket(name), data, size, timeout_ms);
}

} // namespace platform
