/*
 * Keeps the simulated power state, the queue registrations and the unattended-mode counts as files
 * in one runtime folder, through which processes share them. A registration is a .reg file that
 * lives as long as the object behind its handle. set_power_state first records the new state, then
 * walks the .reg files and writes one broadcast record to each live queue whose flags match. The
 * state and the counts are read and written under an exclusive file lock; registrations are not
 * locked, so their reader skips incomplete ones.
 */
#include "platform/ipc/power.h"

#include "platform/fail_switch.h"
#include "platform/fs/host_folder.h"
#include "platform/handles.h"
#include "platform/ipc/msg_queue.h"
#include "platform/process/process_alive.h"
#include "platform/runtime_folder.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

struct Broadcast {
    DWORD message;
    DWORD flags;
    std::u16string name;
};

Broadcast broadcast_of(PowerState state)
{
    switch (state) {
    case PowerState::display_off:
        return {PBT_TRANSITION, POWER_STATE_UNATTENDED, u"unattended"};
    case PowerState::suspend:
        return {PBT_TRANSITION, POWER_STATE_SUSPEND, u"suspend"};
    case PowerState::resume:
        return {PBT_RESUME, POWER_STATE_ON, u"resuming"};
    case PowerState::on:
        break;
    }
    return {PBT_TRANSITION, POWER_STATE_ON, u"on"};
}

fs::path power_dir()
{
    return runtime_folder("power");
}

// Holds an exclusive lock on a state file of the runtime directory while it lives.
class LockedFile {
public:
    // Waits while another holder has the lock. Each object opens the file anew, so threads of one
    // process exclude each other too, and a second object on the same path in one thread would
    // wait for itself. If the open fails, fd stays -1: read_all gives an empty text and write_all
    // changes nothing.
    explicit LockedFile(const fs::path& path)
        : fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (fd >= 0)
            flock(fd, LOCK_EX);
    }
    ~LockedFile()
    {
        if (fd >= 0)
            close(fd);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    std::string read_all() const
    {
        std::string text;
        char buffer[256];
        lseek(fd, 0, SEEK_SET);
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }
    void write_all(const std::string& text) const
    {
        // Without the cut, "on" written over "display-off" would leave "play-off" behind it.
        if (ftruncate(fd, 0) != 0)
            return;
        lseek(fd, 0, SEEK_SET);
        [[maybe_unused]] auto written = ::write(fd, text.data(), text.size());
    }

private:
    int fd = -1;
};

// Ties the .reg file to the object's life. A process that ends without running the destructor
// leaves the file behind, for set_power_state to remove.
class Registration final : public KernelObject {
public:
    fs::path file;
    ~Registration() override
    {
        std::error_code error;
        fs::remove(file, error);
    }
};

struct RegisteredQueue {
    fs::path file;
    pid_t pid = 0;
    DWORD flags = 0;
    std::u16string name;
};

std::vector<RegisteredQueue> registered_queues()
{
    std::vector<RegisteredQueue> result;
    for (const auto& entry : host_folder_entries(power_dir())) {
        if (entry.path().extension() != ".reg")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        RegisteredQueue queue;
        queue.file = entry.path();
        std::uint32_t length = 0;
        in.read(reinterpret_cast<char*>(&queue.pid), sizeof queue.pid);
        in.read(reinterpret_cast<char*>(&queue.flags), sizeof queue.flags);
        in.read(reinterpret_cast<char*>(&length), sizeof length);
        // A record still being written fails a read and is skipped; the bound, in UTF-16 units,
        // keeps a damaged length from asking for a huge string.
        if (!in || length > 1024)
            continue;
        queue.name.resize(length);
        in.read(reinterpret_cast<char*>(queue.name.data()), length * 2);
        if (in)
            result.push_back(std::move(queue));
    }
    return result;
}

std::vector<char> record_of(const Broadcast& broadcast)
{
    POWER_BROADCAST head;
    head.Message = broadcast.message;
    head.Flags = broadcast.flags;
    // Bytes, terminator included, which the zero-filled record supplies: "on" gives (2 + 1) * 2 =
    // 6, so the record is 12 + 6 = 18 bytes.
    head.Length = static_cast<DWORD>((broadcast.name.size() + 1) * 2);
    std::vector<char> record(sizeof head + head.Length, 0);
    std::memcpy(record.data(), &head, sizeof head);
    std::memcpy(record.data() + sizeof head, broadcast.name.data(), broadcast.name.size() * 2);
    return record;
}

} // namespace

HANDLE RequestPowerNotifications(HANDLE queue, DWORD flags)
{
    if (should_fail("RequestPowerNotifications") || !msg_queue_is_reader(queue)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    static std::atomic<int> serial {0};
    auto registration = std::make_shared<Registration>();
    registration->file = power_dir() / (std::to_string(getpid()) + "-" + std::to_string(++serial) + ".reg");
    std::u16string name = msg_queue_name(queue);
    pid_t pid = getpid();
    auto length = static_cast<std::uint32_t>(name.size());
    std::ofstream out(registration->file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&pid), sizeof pid);
    out.write(reinterpret_cast<const char*>(&flags), sizeof flags);
    out.write(reinterpret_cast<const char*>(&length), sizeof length);
    out.write(reinterpret_cast<const char*>(name.data()), static_cast<std::streamsize>(name.size() * 2));
    // Flushing brings out buffered write errors before a handle exists; on failure, dropping the
    // registration deletes the partial file.
    if (!out.flush()) {
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    return make_handle(registration);
}

BOOL StopPowerNotifications(HANDLE registration)
{
    if (!handle_object_as<Registration>(registration)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(registration);
}

BOOL PowerPolicyNotify(DWORD message, DWORD data)
{
    if (message != PPN_UNATTENDEDMODE)
        return TRUE;
    // One lock spans the read and the write, so two processes cannot both add to the same old
    // count. An empty file counts as 0 and 0; "2 1" with data 0 becomes "2 2".
    LockedFile file(power_dir() / "unattended");
    UnattendedRequests counts;
    std::istringstream(file.read_all()) >> counts.on >> counts.off;
    (data ? counts.on : counts.off) += 1;
    file.write_all(std::to_string(counts.on) + " " + std::to_string(counts.off) + "\n");
    return TRUE;
}

UnattendedRequests unattended_requests()
{
    LockedFile file(power_dir() / "unattended");
    UnattendedRequests counts;
    std::istringstream(file.read_all()) >> counts.on >> counts.off;
    return counts;
}

std::optional<PowerState> parse_power_state(std::string_view name)
{
    // Matches exactly against power_state_name, so the spellings live in one place; a new state
    // must join this list to be parsed.
    for (auto state : {PowerState::on, PowerState::display_off, PowerState::suspend, PowerState::resume})
        if (power_state_name(state) == name)
            return state;
    return std::nullopt;
}

std::string power_state_name(PowerState state)
{
    switch (state) {
    case PowerState::display_off:
        return "display-off";
    case PowerState::suspend:
        return "suspend";
    case PowerState::resume:
        return "resume";
    case PowerState::on:
        break;
    }
    return "on";
}

int set_power_state(PowerState state)
{
    {
        // The inner scope drops the lock before the broadcasts, so a reader woken by one can call
        // current_power_state at once and finds the new state.
        LockedFile file(power_dir() / "state");
        file.write_all(power_state_name(state) + "\n");
    }
    auto broadcast = broadcast_of(state);
    auto record = record_of(broadcast);
    int delivered = 0;
    for (const auto& queue : registered_queues()) {
        // One shared bit is enough: a queue registered with POWER_STATE_ON alone gets both "on"
        // and "resuming", one with PBT_RESUME alone just the latter, and one with flags 0 gets
        // nothing.
        if ((queue.flags & (broadcast.message | broadcast.flags)) == 0)
            continue;
        if (!process_alive(queue.pid)) {
            std::error_code error;
            fs::remove(queue.file, error);
            continue;
        }
        // A reader that keeps its queue full loses the broadcast rather than stall the others.
        if (write_named_msg_queue(queue.name, record.data(), static_cast<DWORD>(record.size()), 100))
            ++delivered;
    }
    return delivered;
}

PowerState current_power_state()
{
    LockedFile file(power_dir() / "state");
    std::string text = file.read_all();
    // The stored line ends in a newline, which would defeat the exact match. An empty or unknown
    // text counts as on.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return parse_power_state(text).value_or(PowerState::on);
}

bool display_is_dark()
{
    PowerState state = current_power_state();
    return state == PowerState::display_off || state == PowerState::suspend;
}

} // namespace platform
