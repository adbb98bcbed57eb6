#include "platform/sync/wait.h"

#include "platform/handles.h"
#include "platform/ui/named_mutex.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <thread>
#include <vector>

namespace platform {

namespace {

int poll_timeout(DWORD timeout_ms)
{
    // A negative timeout makes poll wait without limit.
    return timeout_ms == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeout_ms, 0x7FFFFFFF));
}

} // namespace

DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms)
{
    auto object = handle_object(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (auto mutex = std::dynamic_pointer_cast<NamedMutex>(object))
        return mutex->wait(timeout_ms);
    return WaitForMultipleObjects(1, &handle, FALSE, timeout_ms);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles || wait_all) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<KernelObject>> objects; // kept alive during the wait
    for (DWORD i = 0; i < count; ++i) {
        auto object = handle_object(handles[i]);
        // One bad handle fails the whole wait before any waiting starts.
        if (!object || object->wait_fd() < 0) {
            SetLastError(object ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        fds.push_back(pollfd {object->wait_fd(), POLLIN, 0});
        objects.push_back(std::move(object));
    }
    // Fixed once, so that a poll restarted after a signal waits only for the time that is left.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int timeout = poll_timeout(timeout_ms);
        if (timeout_ms != INFINITE) {
            // Rounded up: with 0.3 ms left poll gets 1 ms, where rounding down would give 0 and
            // end the wait early.
            auto left
                = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(ERROR_GEN_FAILURE);
            return WAIT_FAILED;
        }
        if (ready == 0)
            return WAIT_TIMEOUT;
        // When several objects are ready, the one with the lowest index is reported.
        for (DWORD i = 0; i < count; ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                return WAIT_OBJECT_0 + i;
    }
}

[[gnu::hot]] void Sleep(DWORD ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace platform
