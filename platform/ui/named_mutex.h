#pragma once

// Named mutexes shared by the processes of one root: an flock on a file in the runtime
// directory, so the lock goes with its holder when the holder dies. A thread that holds the
// mutex may take it again; it is free once every take is released.

#include "platform/handles.h"

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class NamedMutex final : public KernelObject {
public:
    // Opens (creating it if needed) the lock file; false when that failed.
    bool open(const std::filesystem::path& lock_path);
    ~NamedMutex() override;

    DWORD wait(DWORD timeout_ms);
    bool release();

private:
    bool lock_file(DWORD timeout_ms);

    int fd = -1;
    std::mutex lock;
    std::condition_variable freed;
    DWORD owner = 0; // thread id; 0 when no thread of this process holds it
    int count = 0;
};

struct SECURITY_ATTRIBUTES;

inline constexpr DWORD ERROR_NOT_OWNER = 288;

// An unnamed mutex is private to the process. GetLastError is ERROR_ALREADY_EXISTS when the
// name was already open in this process.
HANDLE CreateMutex(SECURITY_ATTRIBUTES* attributes, BOOL initial_owner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

} // namespace platform
