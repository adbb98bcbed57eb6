#include "platform/ipc/msg_queue.h"

#include "platform/device_root.h"
#include "platform/fail_switch.h"
#include "platform/handles.h"
#include "platform/unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The largest message any queue carries, whatever its options say.
constexpr DWORD largest_message = 64 * 1024;

fs::path queue_socket(std::u16string_view name)
{
    return runtime_dir() / safe_file_name("mq-", name, ".sock");
}

class MsgQueue final : public KernelObject {
public:
    std::u16string name;
    fs::path socket_path; // fixed at creation: the root a queue was made on is its root
    MSGQUEUEOPTIONS options;
    UniqueFd listener; // the reader's end
    UniqueFd ownership; // the reader's lock on the name

    int wait_fd() const override { return listener.get(); }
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
    return queue.listener.valid() || fail(ERROR_GEN_FAILURE);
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
    std::vector<char> packet(queue->max_message() + 1);
    for (;;) {
        int timeout = -1;
        if (timeout_ms != INFINITE) {
            auto left
                = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        pollfd fd {queue->listener.get(), POLLIN, 0};
        int ready = poll(&fd, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return fail(ready == 0 ? ERROR_TIMEOUT : ERROR_GEN_FAILURE);
        UniqueFd connection(accept4(queue->listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.valid() || !peer_is_same_user(connection.get()))
            continue;
        // A writer sends right after connecting; one that never does must not hold us up.
        timeval patience {1, 0};
        setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        ssize_t got = recv(connection.get(), packet.data(), packet.size(), MSG_TRUNC);
        // A connection that carried nothing, or more than the queue allows, is no message.
        if (got <= 0 || static_cast<std::size_t>(got) > queue->max_message())
            continue;
        if (static_cast<DWORD>(got) > size)
            return fail(ERROR_INSUFFICIENT_BUFFER);
        std::copy_n(packet.data(), got, static_cast<char*>(buffer));
        if (read)
            *read = static_cast<DWORD>(got);
        return TRUE;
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
