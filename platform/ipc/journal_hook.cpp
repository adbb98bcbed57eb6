#include "platform/ipc/journal_hook.h"

#include "platform/counted_change.h"
#include "platform/device_root.h"
#include "platform/fs/host_folder.h"
#include "platform/never_destroyed.h"
#include "platform/shared_generation.h"
#include "platform/state/clock.h"
#include "platform/unix_socket.h"

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

struct HookPacket {
    std::uint32_t message = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Only the display's process connects, once; a few more allow for a process that points at
// another root and back.
constexpr std::size_t most_connections = 4;

constexpr std::string_view listener_prefix = "hook-";
constexpr std::string_view listener_suffix = ".sock";

fs::path listener_path()
{
    return runtime_dir()
        / (std::string(listener_prefix) + std::to_string(getpid()) + std::string(listener_suffix));
}

// Listeners come and go as counted changes of "hooks", so that the display looks at the
// folder again only after one.
constexpr std::string_view hooks_state = "hooks";

// The listener's end: its socket and the input thread that calls the procedure.
class HookListener {
public:
    HookListener(HOOKPROC proc, EVENTMSG* record, UniqueFd socket, fs::path path)
        : proc(proc)
        , record(record)
        , socket(std::move(socket))
        , stop(eventfd(0, EFD_CLOEXEC))
        , path(std::move(path))
    {
        thread = std::thread([this] { run(); });
    }
    ~HookListener()
    {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(stop.get(), &one, sizeof one);
        thread.join();
        std::error_code error;
        CountedChange change(path.parent_path(), hooks_state);
        fs::remove(path, error);
    }
    HookListener(const HookListener&) = delete;
    HookListener& operator=(const HookListener&) = delete;

private:
    void run()
    {
        std::vector<UniqueFd> connections;
        for (;;) {
            std::vector<pollfd> watched {{stop.get(), POLLIN, 0}, {socket.get(), POLLIN, 0}};
            for (const auto& connection : connections)
                watched.push_back({connection.get(), POLLIN, 0});
            if (poll(watched.data(), watched.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (watched[0].revents != 0)
                return;
            for (std::size_t i = watched.size(); i-- > 2;)
                if (watched[i].revents != 0 && !take_event(connections[i - 2].get()))
                    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i - 2));
            if (watched[1].revents & POLLIN)
                accept_one(connections);
        }
    }

    void accept_one(std::vector<UniqueFd>& connections)
    {
        UniqueFd connection(accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.valid() || !peer_is_same_user(connection.get()))
            return;
        if (connections.size() >= most_connections)
            connections.erase(connections.begin());
        connections.push_back(std::move(connection));
    }

    // False when the connection carries no event (closed, or not a packet of ours).
    bool take_event(int fd)
    {
        HookPacket packet;
        ssize_t got = recv(fd, &packet, sizeof packet, MSG_DONTWAIT | MSG_TRUNC);
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (got != sizeof packet)
            return false;
        if (packet.message < 0x200 || packet.message > 0x202)
            return true;
        record->message = packet.message;
        record->paramL = (static_cast<UINT>(packet.x) & 0xFFFF) | (static_cast<UINT>(packet.y) << 16);
        record->paramH = 0;
        record->time = GetTickCount();
        record->hwnd = nullptr;
        proc(HC_ACTION, 0, reinterpret_cast<LPARAM>(record));
        return true;
    }

    HOOKPROC proc;
    EVENTMSG* record;
    UniqueFd socket;
    UniqueFd stop;
    fs::path path;
    std::thread thread;
};

struct HookState {
    std::mutex lock;
    std::unique_ptr<HookListener> listener;
};

HookState& hook_state()
{
    static NeverDestroyed<HookState> state;
    return *state;
}

HHOOK hook_handle()
{
    static char identity;
    return reinterpret_cast<HHOOK>(&identity);
}

// The display's end: one connection per listener, looked for again after every change of the
// listeners.
class Forwarder {
public:
    void forward(const HookPacket& packet)
    {
        std::lock_guard guard(lock);
        // The runtime directory is looked up again only for another root: its checks cost more
        // than an event.
        fs::path root = device_root();
        if (root != current_root) {
            connections.clear();
            current_dir = runtime_dir();
            generation
                = std::make_unique<SharedGeneration>(CountedChange::counter_file(current_dir, hooks_state));
            current_root = root;
            seen.reset();
        }
        auto now = generation->stable();
        if (!now || now != seen) {
            rescan();
            seen = now;
        }
        for (auto it = connections.begin(); it != connections.end();) {
            ssize_t sent = send(it->second.get(), &packet, sizeof packet, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                it = connections.erase(it); // the listener ended, or set its hook anew
                seen.reset();
            } else
                ++it;
        }
    }

private:
    // Connects anew to every listener: a process that set its hook again listens on a new
    // socket under the same name.
    void rescan()
    {
        std::map<fs::path, UniqueFd> found;
        std::error_code error;
        for (const auto& entry : host_folder_entries(current_dir)) {
            std::string name = entry.path().filename().string();
            if (!name.starts_with(listener_prefix) || !name.ends_with(listener_suffix))
                continue;
            UniqueFd fd = connect_seqpacket(entry.path(), 100);
            if (fd.valid())
                found.emplace(entry.path(), std::move(fd));
            else if (errno == ECONNREFUSED)
                fs::remove(entry.path(), error); // left by a listener that died
        }
        connections = std::move(found);
    }

    std::mutex lock;
    fs::path current_root;
    fs::path current_dir;
    std::unique_ptr<SharedGeneration> generation;
    std::optional<std::uint64_t> seen;
    std::map<fs::path, UniqueFd> connections;
};

Forwarder& forwarder()
{
    static NeverDestroyed<Forwarder> instance;
    return *instance;
}

} // namespace

HHOOK QASetWindowsJournalHook(int type, HOOKPROC proc, EVENTMSG* record)
{
    if (type != WH_JOURNALRECORD || !proc || !record) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& state = hook_state();
    std::lock_guard guard(state.lock);
    state.listener.reset();
    fs::path path = listener_path();
    UniqueFd socket;
    {
        CountedChange change(path.parent_path(), hooks_state);
        socket = listen_seqpacket(path, 4);
    }
    if (!socket.valid()) {
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    state.listener = std::make_unique<HookListener>(proc, record, std::move(socket), std::move(path));
    return hook_handle();
}

BOOL QAUnhookWindowsJournalHook(int type)
{
    auto& state = hook_state();
    std::lock_guard guard(state.lock);
    if (type != WH_JOURNALRECORD || !state.listener) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    state.listener.reset();
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM)
{
    // No hook follows ours: the event goes on to the window in any case.
    return 0;
}

void forward_to_journal_hooks(UINT message, int x, int y)
{
    forwarder().forward(HookPacket {message, x, y});
}

} // namespace platform
