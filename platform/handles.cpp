#include "platform/handles.h"

#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handle values are multiples of 4, as on the device, and never reused while the
    // process lives, so a stale handle cannot reach a newer object.
    std::uintptr_t next = 4;
};

HandleTable& table()
{
    static HandleTable instance;
    return instance;
}

} // namespace

HANDLE make_handle(std::shared_ptr<KernelObject> object)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    std::uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> handle_object(HANDLE handle)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto found = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == t.objects.end() ? nullptr : found->second;
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> closing;
    {
        auto& t = table();
        std::lock_guard guard(t.lock);
        auto found = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        closing = std::move(found->second);
        t.objects.erase(found);
    }
    // The object is destroyed outside the table's lock, when its last user lets go.
    return TRUE;
}

} // namespace platform
