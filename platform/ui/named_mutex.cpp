#include "platform/ui/named_mutex.h"

#include "platform/device_root.h"
#include "platform/fail_switch.h"
#include "platform/never_destroyed.h"
#include "platform/sync/wait.h"
#include "platform/ui/messages.h"
#include "platform/unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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
    static NeverDestroyed<OpenNames> instance;
    return *instance;
}

enum class LockWait { try_once, until_granted };

// Sets (F_WRLCK, F_RDLCK) or clears (F_UNLCK) an open-file-description lock on one byte.
bool set_lock(int fd, off_t offset, short type, LockWait wait)
{
    struct flock region { };
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = offset;
    region.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait == LockWait::until_granted ? F_OFD_SETLKW : F_OFD_SETLK, &region) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

constexpr off_t owner_range = 0;
constexpr off_t openers_range = 1;
constexpr off_t held_mark = 0;

void write_mark(int fd, char mark)
{
    [[maybe_unused]] auto written = pwrite(fd, &mark, 1, held_mark);
}

DWORD milliseconds_left(std::chrono::steady_clock::time_point deadline)
{
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<DWORD>(std::max<long long>(0, left.count()));
}

// The mutexes the calling thread holds: when the thread ends they are freed as abandoned,
// so that a waiter does not wait for ever on a holder that is gone.
class HeldMutexes {
public:
    ~HeldMutexes()
    {
        for (auto& held : mutexes)
            if (auto mutex = held.lock())
                mutex->abandon(thread);
    }

    void add(const std::shared_ptr<NamedMutex>& mutex)
    {
        remove(mutex.get());
        mutexes.push_back(mutex);
    }

    void remove(const NamedMutex* mutex)
    {
        std::erase_if(mutexes, [mutex](const std::weak_ptr<NamedMutex>& held) {
            auto locked = held.lock();
            return !locked || locked.get() == mutex;
        });
    }

private:
    DWORD thread = GetCurrentThreadId();
    std::vector<std::weak_ptr<NamedMutex>> mutexes;
};

thread_local HeldMutexes held_mutexes;

} // namespace

bool NamedMutex::open(const std::filesystem::path& lock_path)
{
    fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // Alone with the name, the mutex is a new one, whatever a holder that ended left behind.
    if (set_lock(fd, openers_range, F_WRLCK, LockWait::try_once))
        write_mark(fd, 0);
    else
        shared = true;
    // The exclusive lock, if taken, turns shared in one step.
    return set_lock(fd, openers_range, F_RDLCK, LockWait::until_granted);
}

NamedMutex::~NamedMutex()
{
    if (fd >= 0)
        close(fd); // also drops the locks
}

bool NamedMutex::lock_file(DWORD timeout_ms)
{
    if (fd < 0)
        return true;
    if (timeout_ms == INFINITE)
        return set_lock(fd, owner_range, F_WRLCK, LockWait::until_granted);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (set_lock(fd, owner_range, F_WRLCK, LockWait::try_once))
            return true;
        if (errno != EAGAIN && errno != EACCES)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool NamedMutex::take_abandoned_mark()
{
    if (fd < 0)
        return std::exchange(abandoned, false);
    char mark = 0;
    bool was_held = pread(fd, &mark, 1, held_mark) == 1 && mark == 1;
    write_mark(fd, 1);
    return was_held;
}

DWORD NamedMutex::wait(DWORD timeout_ms)
{
    using namespace std::chrono;
    DWORD me = GetCurrentThreadId();
    auto deadline = steady_clock::now() + milliseconds(timeout_ms == INFINITE ? 0 : timeout_ms);
    std::unique_lock guard(lock);
    if (owner == me) {
        ++count;
        return WAIT_OBJECT_0;
    }
    auto free = [this] { return owner == 0; };
    if (timeout_ms == INFINITE)
        freed.wait(guard, free);
    else if (!freed.wait_until(guard, deadline, free))
        return WAIT_TIMEOUT;
    owner = me; // claims it for this process's threads while the file lock is taken
    guard.unlock();
    bool locked = lock_file(timeout_ms == INFINITE ? INFINITE : milliseconds_left(deadline));
    guard.lock();
    if (!locked) {
        owner = 0;
        freed.notify_one();
        return WAIT_TIMEOUT;
    }
    count = 1;
    bool was_abandoned = take_abandoned_mark();
    guard.unlock();
    held_mutexes.add(shared_from_this());
    return was_abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

bool NamedMutex::release()
{
    {
        std::lock_guard guard(lock);
        if (owner != GetCurrentThreadId() || count == 0)
            return false;
        if (--count > 0)
            return true;
        if (fd >= 0) {
            write_mark(fd, 0);
            set_lock(fd, owner_range, F_UNLCK, LockWait::try_once);
        }
        owner = 0;
        freed.notify_one();
    }
    held_mutexes.remove(this);
    return true;
}

void NamedMutex::abandon(DWORD thread_id)
{
    std::lock_guard guard(lock);
    if (owner != thread_id)
        return;
    count = 0;
    owner = 0;
    // The mark stays set for whichever process takes the mutex next.
    if (fd >= 0)
        set_lock(fd, owner_range, F_UNLCK, LockWait::try_once);
    else
        abandoned = true;
    freed.notify_one();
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
            existed = mutex->opened_elsewhere();
        }
    } else {
        mutex = std::make_shared<NamedMutex>(); // private to the process: no file
    }
    if (initial_owner && !existed)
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
