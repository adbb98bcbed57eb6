#include "platform/ui/window_table_client.h"

#include "platform/device_root.h"
#include "platform/never_destroyed.h"
#include "platform/process/process_alive.h"
#include "platform/shared_generation.h"
#include "platform/ui/window_table_files.h"
#include "platform/unix_socket.h"

#include <memory>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace platform::ui {

namespace {

// The entries read from the other processes' tables, with a descriptor for each of those
// processes that tells when it ends: a process killed outright leaves its table behind
// without counting a change, and a fresh read would then skip its windows.
struct TableRead {
    std::vector<TableEntry> entries;
    std::vector<UniqueFd> ends;
    bool complete = true; // false when a process's end cannot be watched
};

TableRead read_foreign_tables()
{
    TableRead read;
    const DWORD own = static_cast<DWORD>(getpid());
    for (DWORD pid : listing_processes()) {
        if (pid == own)
            continue;
        // Taken before the table is checked, so that it watches the process the table is of.
        UniqueFd end(process_end_descriptor(static_cast<pid_t>(pid)));
        auto entries = read_table(pid);
        if (!entries) {
            forget_process(pid);
            continue;
        }
        read.complete = read.complete && end.valid();
        read.entries.insert(read.entries.end(), entries->begin(), entries->end());
        read.ends.push_back(std::move(end));
    }
    return read;
}

class ForeignWindows {
public:
    std::vector<TableEntry> entries()
    {
        std::lock_guard guard(lock);
        return current().entries;
    }

    // One window, found without copying the others.
    std::optional<TableEntry> find(DWORD pid, HWND hwnd)
    {
        std::lock_guard guard(lock);
        for (const auto& entry : current().entries)
            if (entry.pid == pid && entry.hwnd == hwnd)
                return entry;
        return std::nullopt;
    }

private:
    // The tables as read last, read again when a change was counted since, or one of the
    // listed processes ended; under the lock.
    const TableRead& current()
    {
        follow_root();
        const auto before = changes ? changes->stable() : std::nullopt;
        if (before && kept_at == before && !any_ended())
            return kept;
        TableRead read = read_foreign_tables();
        // Kept only when no change began or ended while the tables were read.
        const auto after = changes ? changes->stable() : std::nullopt;
        kept_at = before && after == before && read.complete ? before : std::nullopt;
        kept = std::move(read);
        return kept;
    }

    bool any_ended()
    {
        if (kept.ends.empty())
            return false;
        polls.clear();
        for (const auto& end : kept.ends)
            polls.push_back({end.get(), POLLIN, 0});
        return poll(polls.data(), polls.size(), 0) != 0;
    }

    // The count and what was read belong to one root; a process pointed at another starts
    // afresh.
    void follow_root()
    {
        const std::uint64_t now = device_root_generation();
        if (changes && now == root_generation)
            return;
        root_generation = now;
        changes = std::make_unique<SharedGeneration>(table_change_counter(runtime_dir()));
        kept = {};
        kept_at.reset();
    }

    std::mutex lock;
    std::uint64_t root_generation = 0;
    std::unique_ptr<SharedGeneration> changes;
    TableRead kept;
    std::optional<std::uint64_t> kept_at;
    // Kept, so that a look that finds nothing changed allocates nothing.
    std::vector<pollfd> polls;
};

ForeignWindows& foreign()
{
    static NeverDestroyed<ForeignWindows> instance;
    return *instance;
}

} // namespace

std::vector<TableEntry> foreign_windows()
{
    return foreign().entries();
}

std::optional<TableEntry> foreign_window(HWND hwnd)
{
    return foreign().find(process_of(hwnd), hwnd);
}

} // namespace platform::ui
