#include "platform/ui/named_mutex.h"

#include "platform/device_root.h"
#include "platform/fail_switch.h"
#include "platform/sync/wait.h"
#include "platform/ui/messages.h"
#include "platform/unix_socket.h"

#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// One object per name and root in this process, so that its threads share the owner and
// count. Keyed by the lock file: a name opened after the process moved to another root is
// another root's mutex.
struct OpenNames {
    std::mutex lock;
    std::map<std::filesystem::path, std::weak_ptr<NamedMutex>> names;
};

OpenNames& open_names()
{
    static auto* instance = new OpenNames;
    return *instance;
}

} // namespace

bool NamedMutex::open(const std::filesystem::path& lock_path)
{
    fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd >= 0;
}

NamedMutex::~NamedMutex()
{
    if (fd >= 0)
        close(fd); // also drops the lock
}

bool NamedMutex::lock_file(DWORD timeout_ms)
{
    if (fd < 0)
        return true;
    if (timeout_ms == INFINITE) {
        while (flock(fd, LOCK_EX) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

DWORD NamedMutex::wait(DWORD timeout_ms)
{
    DWORD me = GetCurrentThreadId();
    std::unique_lock guard(lock);
    if (owner == me) {
        ++count;
        return WAIT_OBJECT_0;
    }
    auto free = [this] { return owner == 0; };
    if (timeout_ms == INFINITE)
        freed.wait(guard, free);
    else if (!freed.wait_for(guard, std::chrono::milliseconds(timeout_ms), free))
        return WAIT_TIMEOUT;
    owner = me; // claims it for this process's threads while the file lock is taken
    guard.unlock();
    bool locked = lock_file(timeout_ms);
    guard.lock();
    if (!locked) {
        owner = 0;
        freed.notify_one();
        return WAIT_TIMEOUT;
    }
    count = 1;
    return WAIT_OBJECT_0;
}

bool NamedMutex::release()
{
    std::lock_guard guard(lock);
    if (owner != GetCurrentThreadId() || count == 0)
        return false;
    if (--count > 0)
        return true;
    if (fd >= 0)
        flock(fd, LOCK_UN);
    owner = 0;
    freed.notify_one();
    return true;
}

HANDLE CreateMutex(SECURITY_ATTRIBUTES*, BOOL initial_owner, LPCWSTR name)
{
    if (should_fail("CreateMutex")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::shared_ptr<NamedMutex> mutex;
    bool existed = false;
    if (name && *name) {
        auto path = runtime_dir() / safe_file_name("mutex-", name, ".lock");
        auto& names = open_names();
        std::lock_guard guard(names.lock);
        mutex = names.names[path].lock();
        existed = mutex != nullptr;
        if (!mutex) {
            // Names of closed mutexes and of roots left behind go.
            std::erase_if(names.names, [](const auto& entry) { return entry.second.expired(); });
            mutex = std::make_shared<NamedMutex>();
            if (!mutex->open(path)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            names.names[path] = mutex;
        }
    } else {
        mutex = std::make_shared<NamedMutex>(); // private to the process: no file
    }
    if (initial_owner)
        mutex->wait(INFINITE);
    HANDLE handle = make_handle(mutex);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle)
{
    auto mutex = handle_object_as<NamedMutex>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!mutex->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

} // namespace platform
