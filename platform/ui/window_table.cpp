#include "platform/ui/window_table.h"

#include "platform/device_root.h"
#include "platform/fs/host_folder.h"
#include "platform/private_file.h"
#include "platform/ui/registered_messages.h"
#include "platform/ui/served_connection.h"
#include "platform/ui/socket_server.h"
#include "platform/unix_socket.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform::ui {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t table_magic = 0x54575643; // "CVWT"
constexpr UINT activate_request = 0x7FF0; // private: bring a window to the front
constexpr UINT last_app_message = 0xBFFF;

enum class Request : std::uint32_t { post = 1, send = 2, copy_data = 3, activate = 4 };

// Request: kind, window, message, wParam, lParam (dwData for WM_COPYDATA), then the bytes.
struct RequestHeader {
    std::uint32_t kind = 0;
    std::uint32_t message = 0;
    std::uint64_t hwnd = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
};

struct Reply {
    std::int64_t result = 0;
    std::uint32_t delivered = 0;
    std::uint32_t error = 0;
};

constexpr std::size_t largest_request = sizeof(RequestHeader) + max_copy_data_bytes;

// Connections stay open between requests: a server closes one that has sent nothing for
// idle_connection_time, and a sender reuses one only while it is well inside that time, so
// that the two never cross. The loop serves at most most_connections that no window's thread
// has taken over, the longest idle giving way beyond it; each thread takes at most as many.
constexpr auto idle_connection_time = std::chrono::milliseconds(10000);
constexpr auto reuse_time = std::chrono::milliseconds(3000);
constexpr std::size_t most_connections = 64;
constexpr std::size_t most_kept_connections = 8;
// A sender waits cross_process_send_timeout_ms for its answer; its connection is given up a
// little after that.
constexpr auto in_flight_time = std::chrono::milliseconds(cross_process_send_timeout_ms + 1000);

class Bytes {
public:
    template<typename T> void put(T value)
    {
        data.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void put_text(const std::u16string& text)
    {
        put(static_cast<std::uint32_t>(text.size()));
        data.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    }
    std::string data;
};

class Parser {
public:
    explicit Parser(std::string_view data)
        : data(data)
    {
    }
    template<typename T> bool get(T& value)
    {
        if (data.size() - offset < sizeof value)
            return false;
        std::memcpy(&value, data.data() + offset, sizeof value);
        offset += sizeof value;
        return true;
    }
    bool get_text(std::u16string& text)
    {
        std::uint32_t length = 0;
        if (!get(length) || (data.size() - offset) / 2 < length)
            return false;
        text.resize(length);
        std::memcpy(text.data(), data.data() + offset, length * 2ull);
        offset += length * 2ull;
        return true;
    }
    bool at_end() const { return offset == data.size(); }

private:
    std::string_view data;
    std::size_t offset = 0;
};

fs::path table_dir()
{
    fs::path dir = runtime_dir() / "windows";
    std::error_code error;
    if (!fs::exists(dir, error) && !error) {
        fs::create_directory(dir, error);
        fs::permissions(dir, fs::perms::owner_all, error);
    }
    return dir;
}

fs::path table_file(DWORD pid)
{
    return table_dir() / (std::to_string(pid) + ".tab");
}

fs::path socket_file(DWORD pid)
{
    return runtime_dir() / ("ui-" + std::to_string(pid) + ".sock");
}

// The start time of a process (clock ticks after boot), which tells a live process from a
// later one that reuses its id. 0 when the process does not exist.
std::uint64_t process_start_time(DWORD pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the name come the state (field 3) and on to the start time (field 22).
    for (int index = 3; index <= 22 && fields >> field; ++index)
        if (index == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    return 0;
}

bool process_is_zombie(DWORD pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z'
        || text[close + 2] == 'X';
}

// What this process serves in the runtime directory of one root: the socket, and the table
// file that lists its windows there.
struct RootServer {
    std::unique_ptr<SocketServer> socket;
    fs::path table_path;
    pid_t owner = getpid(); // a child made by fork lists its windows in a table of its own

    ~RootServer()
    {
        std::error_code error;
        if (getpid() == owner)
            fs::remove(table_path, error);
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
    static auto* instance = new Server; // the server thread outlives static destruction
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

    void complete(LRESULT value) override { answer(connection, Reply {value, 1, 0}); }

    static void answer(const std::shared_ptr<ServedConnection>& to, const Reply& reply)
    {
        to->answer(&reply, sizeof reply, idle_connection_time);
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
    HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(header.hwnd));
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

// The process id of a window-table socket's name ("ui-<pid>.sock"), or 0.
DWORD pid_of_socket(std::string_view name)
{
    if (!name.starts_with("ui-") || !name.ends_with(".sock"))
        return 0;
    name = name.substr(3, name.size() - 8);
    DWORD pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    return error == std::errc {} && end == name.data() + name.size() ? pid : 0;
}

// A process killed or ended by a fatal error leaves its socket and table behind; without this
// they would pile up in the runtime directory for as long as the root lives.
void remove_files_of_dead_processes()
{
    for (const auto& entry : host_folder_entries(runtime_dir())) {
        DWORD pid = pid_of_socket(entry.path().filename().string());
        if (pid == 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        fs::remove(entry.path(), ignored);
        fs::remove(table_file(pid), ignored);
    }
}

std::unique_ptr<RootServer> start_root_server()
{
    remove_files_of_dead_processes();
    DWORD pid = static_cast<DWORD>(getpid());
    fs::path socket_path = socket_file(pid);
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

std::optional<std::vector<TableEntry>> read_table(const fs::path& path, DWORD pid)
{
    std::ifstream in(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Parser parser(data);
    std::uint32_t magic = 0;
    std::uint64_t start_time = 0;
    if (!parser.get(magic) || magic != table_magic || !parser.get(start_time))
        return std::nullopt;
    if (start_time != process_start_time(pid) || process_is_zombie(pid))
        return std::nullopt;
    std::vector<TableEntry> entries;
    std::uint32_t count = 0;
    if (!parser.get(count))
        return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        TableEntry entry;
        std::uint64_t hwnd = 0, parent = 0;
        std::uint8_t visible = 0;
        if (!parser.get(hwnd) || !parser.get(entry.thread_id) || !parser.get(parent) || !parser.get(visible)
            || !parser.get(entry.stamp) || !parser.get_text(entry.class_name)
            || !parser.get_text(entry.title))
            return std::nullopt;
        entry.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(hwnd));
        entry.parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(parent));
        entry.visible = visible != 0;
        entry.pid = pid;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void forget_process(DWORD pid)
{
    std::error_code error;
    fs::remove(table_file(pid), error);
    fs::remove(socket_file(pid), error);
}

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
    static auto* instance = new KeptConnections; // senders may run during static destruction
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
    fd = connect_seqpacket(socket_file(pid), static_cast<int>(cross_process_send_timeout_ms));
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

RequestHeader header_for(Request kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    RequestHeader header;
    header.kind = static_cast<std::uint32_t>(kind);
    header.message = message;
    header.hwnd = reinterpret_cast<std::uintptr_t>(hwnd);
    header.wparam = wParam;
    header.lparam = lParam;
    return header;
}

} // namespace

bool may_cross_processes(UINT message, LPARAM lParam)
{
    // The application range (WM_APP to 0xBFFF) carries, among others, the PIM store's change
    // messages to a program's main window.
    return message == WM_CLOSE || (message == WM_SETTINGCHANGE && lParam == 0)
        || (message >= WM_USER && message < activate_request)
        || (message >= WM_APP && message <= last_app_message)
        || (message >= first_registered_message && message <= last_registered_message);
}

void publish_windows()
{
    auto& s = server();
    std::lock_guard guard(s.lock);
    RootServer* served = current_server(s);
    if (!served)
        return;
    auto windows = local_top_level_windows();
    Bytes bytes;
    bytes.put(table_magic);
    bytes.put(process_start_time(static_cast<DWORD>(getpid())));
    bytes.put(static_cast<std::uint32_t>(windows.size()));
    for (const auto& window : windows) {
        TableEntry entry = entry_of(*window);
        bytes.put(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry.hwnd)));
        bytes.put(entry.thread_id);
        bytes.put(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry.parent)));
        bytes.put(static_cast<std::uint8_t>(entry.visible ? 1 : 0));
        bytes.put(entry.stamp);
        bytes.put_text(entry.class_name);
        bytes.put_text(entry.title);
    }
    write_private_file(served->table_path, std::string_view(bytes.data.data(), bytes.data.size()));
}

std::vector<TableEntry> foreign_windows()
{
    std::vector<TableEntry> result;
    DWORD own = static_cast<DWORD>(getpid());
    for (const auto& file : host_folder_entries(table_dir())) {
        if (file.path().extension() != ".tab")
            continue;
        char* end = nullptr;
        auto stem = file.path().stem().string();
        unsigned long pid = std::strtoul(stem.c_str(), &end, 10);
        if (*end != '\0' || pid == own)
            continue;
        auto entries = read_table(file.path(), static_cast<DWORD>(pid));
        if (!entries) {
            forget_process(static_cast<DWORD>(pid));
            continue;
        }
        result.insert(result.end(), entries->begin(), entries->end());
    }
    return result;
}

std::optional<TableEntry> foreign_window(HWND hwnd)
{
    DWORD pid = process_of(hwnd);
    auto entries = read_table(table_file(pid), pid);
    if (!entries)
        return std::nullopt;
    for (auto& entry : *entries)
        if (entry.hwnd == hwnd)
            return entry;
    return std::nullopt;
}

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

bool is_activate_request(UINT message)
{
    return message == activate_request;
}

} // namespace platform::ui
