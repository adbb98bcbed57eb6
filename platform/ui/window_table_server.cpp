#include "platform/ui/window_table_server.h"

#include "platform/device_root.h"
#include "platform/never_destroyed.h"
#include "platform/ui/served_connection.h"
#include "platform/ui/socket_server.h"
#include "platform/ui/window_table_files.h"
#include "platform/ui/window_table_wire.h"
#include "platform/unix_socket.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace platform::ui {

namespace fs = std::filesystem;

namespace {

// The loop serves at most most_connections that no window's thread has taken over, the
// longest idle giving way beyond it; each thread takes at most as many.
constexpr std::size_t most_connections = 64;

// What this process serves in the runtime directory of one root: the socket, and the table
// file that lists its windows there.
struct RootServer {
    std::unique_ptr<SocketServer> socket;
    fs::path table_path;
    pid_t owner = getpid(); // a child made by fork lists its windows in a table of its own

    ~RootServer()
    {
        if (getpid() == owner && !table_path.empty())
            remove_own_table(table_path);
    }
};

// The server follows the process to another root as the registry does: the first publish
// after the change serves the new root and leaves the old one.
struct Server {
    std::mutex lock; // also keeps publishes from interleaving
    std::optional<fs::path> root; // the root served now
    std::unique_ptr<RootServer> current;
};

Server& server()
{
    static NeverDestroyed<Server> instance;
    return *instance;
}

void remove_own_files()
{
    auto& s = server();
    std::lock_guard guard(s.lock);
    s.current.reset();
}

// A message sent from another process. It carries its own copy of any payload, and its
// answer goes straight from the thread that ran it to the sender's connection.
struct RemoteMessage final : SentMessage {
    std::shared_ptr<ServedConnection> connection;
    std::vector<char> bytes;
    COPYDATASTRUCT record;

    void complete(LRESULT value) override
    {
        const Reply reply {value, 1, 0};
        connection->answer(&reply, sizeof reply, idle_connection_time);
    }
};

Served answer_now(const std::shared_ptr<ServedConnection>& connection, const Reply& reply)
{
    connection->send(&reply, sizeof reply);
    return Served::answered;
}

Served serve_request(const std::shared_ptr<ServedConnection>& connection, std::span<const char> packet);

ServeLimits window_table_limits()
{
    ServeLimits limits;
    limits.kind = SocketKind::seqpacket;
    limits.request_bytes = largest_request;
    limits.max_connections = most_connections;
    limits.request_time = idle_connection_time;
    return limits;
}

// On the window's own thread the procedure runs at once, on the bytes as they were read.
Served run_here(const std::shared_ptr<ServedConnection>& connection, HWND hwnd, UINT message, WPARAM wParam,
    LPARAM lParam)
{
    // The connection reads nothing more until the answer, also while the procedure waits.
    connection->await_answer(in_flight_time);
    LRESULT result = call_window_proc(hwnd, message, wParam, lParam);
    return answer_now(connection, Reply {result, 1, 0});
}

// Hands the message to its window's thread, which answers when its procedure returns; the
// loop goes on serving meanwhile. A connection the loop serves moves to that thread with its
// first request, so that its later requests reach the thread with no hand-over.
Served run_on_owner(const Window& window, const std::shared_ptr<RemoteMessage>& message)
{
    // Before the hand-over, so that the answering thread never waits for the loop.
    message->connection->await_answer(in_flight_time);
    const bool moved = !message->connection->thread_owned()
        && window.queue->adopt(message->connection, window_table_limits(), serve_request);
    window.queue->send(message);
    return moved ? Served::handed_over : Served::in_flight;
}

Served serve_request(const std::shared_ptr<ServedConnection>& connection, std::span<const char> packet)
{
    if (packet.size() < sizeof(RequestHeader) || packet.size() > largest_request)
        return answer_now(connection, Reply {0, 0, ERROR_INVALID_PARAMETER});
    RequestHeader header;
    std::memcpy(&header, packet.data(), sizeof header);
    HWND hwnd = window_of(header);
    auto window = find_local(hwnd);
    if (!window)
        return answer_now(connection, Reply {0, 0, ERROR_INVALID_WINDOW_HANDLE});
    const bool here = window->queue->thread_id() == GetCurrentThreadId();
    auto message_for = [&](UINT id) {
        auto message = std::make_shared<RemoteMessage>();
        message->connection = connection;
        message->hwnd = hwnd;
        message->message = id;
        message->wParam = header.wparam;
        message->lParam = header.lparam;
        return message;
    };
    auto run = [&](UINT id) {
        return here ? run_here(connection, hwnd, id, header.wparam, header.lparam)
                    : run_on_owner(*window, message_for(id));
    };
    switch (static_cast<Request>(header.kind)) {
    case Request::post:
        if (may_cross_processes(header.message, static_cast<LPARAM>(header.lparam)))
            PostMessage(hwnd, header.message, header.wparam, header.lparam);
        return answer_now(connection, Reply {0, 1, 0});
    case Request::send:
        if (!may_cross_processes(header.message, static_cast<LPARAM>(header.lparam)))
            break;
        return run(header.message);
    case Request::activate:
        return run(activate_request);
    case Request::copy_data: {
        const std::size_t size = packet.size() - sizeof header;
        if (here) {
            // The receive buffer is this request's alone until its answer.
            char* bytes = const_cast<char*>(packet.data()) + sizeof header;
            COPYDATASTRUCT record {
                static_cast<ULONG_PTR>(header.lparam), static_cast<DWORD>(size), size ? bytes : nullptr};
            return run_here(connection, hwnd, WM_COPYDATA, header.wparam, reinterpret_cast<LPARAM>(&record));
        }
        auto message = message_for(WM_COPYDATA);
        message->bytes.assign(packet.begin() + sizeof header, packet.end());
        message->record.dwData = static_cast<ULONG_PTR>(header.lparam);
        message->record.cbData = static_cast<DWORD>(size);
        message->record.lpData = message->bytes.empty() ? nullptr : message->bytes.data();
        message->lParam = reinterpret_cast<LPARAM>(&message->record);
        return run_on_owner(*window, message);
    }
    }
    return answer_now(connection, Reply {0, 0, ERROR_INVALID_PARAMETER});
}

std::unique_ptr<RootServer> start_root_server()
{
    remove_files_of_dead_processes();
    DWORD pid = static_cast<DWORD>(getpid());
    fs::path socket_path = window_socket_file(pid);
    UniqueFd listener = listen_seqpacket(socket_path, 64);
    if (!listener.valid()) {
        // A socket left by an earlier process with our id: that process is gone.
        std::error_code error;
        fs::remove(socket_path, error);
        listener = listen_seqpacket(socket_path, 64);
    }
    auto served = std::make_unique<RootServer>();
    served->socket
        = SocketServer::start(socket_path, std::move(listener), window_table_limits(), serve_request);
    if (!served->socket)
        return nullptr;
    served->table_path = table_file(pid);
    return served;
}

// The server of the root the process is pointed at now; null when it cannot be made.
RootServer* current_server(Server& s)
{
    fs::path root = device_root();
    if (s.root && *s.root == root && s.current->owner == getpid())
        return s.current.get();
    static bool cleanup_registered = false;
    if (!cleanup_registered) {
        std::atexit(remove_own_files);
        cleanup_registered = true;
    }
    s.current.reset();
    s.current = start_root_server();
    // A server that could not be made is tried again on the next publish.
    s.root = s.current ? std::optional<fs::path>(root) : std::nullopt;
    return s.current.get();
}

} // namespace

void publish_windows()
{
    auto& s = server();
    std::lock_guard guard(s.lock);
    RootServer* served = current_server(s);
    if (!served)
        return;
    std::vector<TableEntry> entries;
    for (const auto& window : local_top_level_windows())
        entries.push_back(entry_of(*window));
    write_own_table(served->table_path, entries);
}

} // namespace platform::ui
