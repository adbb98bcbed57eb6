#pragma once

// Named mutexes shared by the processes of one root: a lock file in the runtime directory
// with two one-byte lock ranges, so that the locks go with their holder when the holder dies.
// The range at offset 0 is the mutex itself; every process with the name open holds a shared
// lock on the range at offset 1, which tells a process whether it is the first to open it.
// Byte 0 of the file marks the mutex as held: a holder that ended without releasing leaves it
// set, and the next wait returns WAIT_ABANDONED. A thread that holds the mutex may take it
// again; it is free once every take is released, or when the thread ends.

#include "platform/handles.h"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class NamedMutex final : public KernelObject, public std::enable_shared_from_this<NamedMutex> {
public:
    // Opens (creating it if needed) the lock file; false when that failed.
    bool open(const std::filesystem::path& lock_path);
    ~NamedMutex() override;

    // Whether another process had the name open when this one opened it.
    bool opened_elsewhere() const { return shared; }

    DWORD wait(DWORD timeout_ms);
    bool release();
    // Frees the mutex, as abandoned, when the thread (which is ending) holds it.
    void abandon(DWORD thread_id);

private:
    bool lock_file(DWORD timeout_ms);
    // Marks the mutex held; true when the holder before ended without releasing it.
    bool take_abandoned_mark();

    int fd = -1;
    bool shared = false;
    std::mutex lock;
    std::condition_variable freed;
    DWORD owner = 0; // thread id; 0 when no thread of this process holds it
    int count = 0;
    bool abandoned = false; // the mark of a mutex without a file
};

struct SECURITY_ATTRIBUTES;

inline constexpr DWORD ERROR_NOT_OWNER = 288;

// An unnamed mutex is private to the process. GetLastError is ERROR_ALREADY_EXISTS when the
// name was already open in this or another process; initial ownership is taken only of a
// mutex the call created.
HANDLE CreateMutex(SECURITY_ATTRIBUTES* attributes, BOOL initial_owner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

} // namespace platform
