#include "platform/ui/window_table_requests.h"

#include "platform/device_root.h"
#include "platform/never_destroyed.h"
#include "platform/ui/thread_queue.h"
#include "platform/ui/window_registry.h"
#include "platform/ui/window_table_files.h"
#include "platform/ui/window_table_wire.h"
#include "platform/unix_socket.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <vector>

namespace platform::ui {

namespace {

// Idle connections kept at most; the oldest gives way to a new one.
constexpr std::size_t most_kept_connections = 8;

// The connections this process keeps open to other processes' window tables, idle between
// requests; each is used by one request at a time. Sends keep one connection per window, which
// the window's thread takes over, so that a busy thread never holds up a send to another
// thread's window; posts keep one of their own (route null), which the loop always serves, so
// that a post never waits for a busy thread.
class KeptConnections {
public:
    UniqueFd take(DWORD pid, HWND route)
    {
        std::lock_guard guard(lock);
        auto now = Clock::now();
        std::erase_if(kept, [&](const Kept& k) { return now - k.since > reuse_time; });
        // Connections lead to the processes of one root; a process pointed at another root
        // starts afresh.
        const std::uint64_t now_root = device_root_generation();
        if (now_root != root_generation) {
            kept.clear();
            root_generation = now_root;
        }
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            if (it->pid != pid || it->route != route)
                continue;
            UniqueFd fd = std::move(it->fd);
            kept.erase(std::next(it).base());
            return fd;
        }
        return {};
    }

    void give_back(DWORD pid, HWND route, UniqueFd fd)
    {
        std::lock_guard guard(lock);
        if (kept.size() >= most_kept_connections)
            kept.erase(kept.begin());
        kept.push_back(Kept {pid, route, std::move(fd), Clock::now()});
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Kept {
        DWORD pid = 0;
        HWND route = nullptr;
        UniqueFd fd;
        Clock::time_point since;
    };

    std::mutex lock;
    std::uint64_t root_generation = 0;
    std::vector<Kept> kept;
};

KeptConnections& kept_connections()
{
    static NeverDestroyed<KeptConnections> instance;
    return *instance;
}

bool send_request(int fd, const RequestHeader& header, const void* bytes, std::size_t size)
{
    iovec parts[2] = {{const_cast<RequestHeader*>(&header), sizeof header}, {const_cast<void*>(bytes), size}};
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = size ? 2 : 1;
    ssize_t sent = -1;
    do
        sent = sendmsg(fd, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof header + size);
}

// Sends the request over a kept connection to the window's process, or a new one when none
// is kept or the kept one was closed by the other side; nothing was delivered through a
// connection that refused the send, so it is safe to try once more.
UniqueFd deliver(DWORD pid, HWND route, const RequestHeader& header, const void* bytes, std::size_t size)
{
    UniqueFd fd = kept_connections().take(pid, route);
    if (fd.valid() && send_request(fd.get(), header, bytes, size))
        return fd;
    fd = connect_seqpacket(window_socket_file(pid), static_cast<int>(cross_process_send_timeout_ms));
    if (!fd.valid() || !send_request(fd.get(), header, bytes, size))
        return {};
    return fd;
}

std::optional<Reply> request(HWND hwnd, const RequestHeader& header, const void* bytes, std::size_t size)
{
    DWORD pid = process_of(hwnd);
    HWND route = header.kind == static_cast<std::uint32_t>(Request::post) ? nullptr : hwnd;
    UniqueFd fd = deliver(pid, route, header, bytes, size);
    if (!fd.valid())
        return std::nullopt;
    // While waiting, messages sent to this thread still run, so two programs that send to
    // each other at the same moment do not lock up.
    auto own = current_queue();
    auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(cross_process_send_timeout_ms);
    for (;;) {
        pollfd fds[2] = {{fd.get(), POLLIN, 0}, {own->wake_descriptor(), POLLIN, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        own->sleep_begin();
        own->run_sent_messages(); // those that came before the announcement woke nobody
        int ready = poll(fds, 2, static_cast<int>(left.count()));
        own->sleep_end(ready > 0 && (fds[1].revents & POLLIN));
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        if (fds[1].revents & POLLIN)
            own->run_sent_messages();
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            Reply reply;
            if (recv(fd.get(), &reply, sizeof reply, 0) != sizeof reply)
                return std::nullopt;
            // Only a connection whose answer came is kept: one waited past would hand its late
            // answer to the next request.
            kept_connections().give_back(pid, route, std::move(fd));
            return reply;
        }
    }
}

} // namespace

bool foreign_post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto reply = request(hwnd, header_for(Request::post, hwnd, message, wParam, lParam), nullptr, 0);
    if (!reply || !reply->delivered) {
        SetLastError(reply ? reply->error : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

LRESULT foreign_send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::optional<Reply> reply;
    if (message == WM_COPYDATA) {
        auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!record || record->cbData > max_copy_data_bytes || (record->cbData && !record->lpData)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        auto header
            = header_for(Request::copy_data, hwnd, message, wParam, static_cast<LPARAM>(record->dwData));
        reply = request(hwnd, header, record->lpData, record->cbData);
    } else {
        reply = request(hwnd, header_for(Request::send, hwnd, message, wParam, lParam), nullptr, 0);
    }
    if (!reply || !reply->delivered) {
        SetLastError(reply ? reply->error : ERROR_TIMEOUT);
        return 0;
    }
    return static_cast<LRESULT>(reply->result);
}

bool foreign_activate(HWND hwnd)
{
    auto reply = request(hwnd, header_for(Request::activate, hwnd, 0, 0, 0), nullptr, 0);
    return reply && reply->delivered;
}

} // namespace platform::ui
