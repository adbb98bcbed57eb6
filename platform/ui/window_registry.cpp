#include "platform/ui/window_registry.h"

#include "platform/never_destroyed.h"
#include "platform/ui/window_table_wire.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <unistd.h>

namespace platform::ui {

Registry& registry()
{
    static NeverDestroyed<Registry> instance;
    return *instance;
}

DWORD process_of(HWND hwnd)
{
    // Handle 0x0000002A00000001 gives process 0x2A, which is 42.
    return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(hwnd) >> 32);
}

bool is_local(HWND hwnd)
{
    return hwnd && process_of(hwnd) == GetCurrentProcessId();
}

std::shared_ptr<Window> find_local(HWND hwnd)
{
    auto& r = registry();
    std::lock_guard guard(r.lock);
    auto found = r.windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return found == r.windows.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<Window>> local_top_level_windows()
{
    std::vector<std::shared_ptr<Window>> result;
    auto& r = registry();
    std::lock_guard guard(r.lock);
    for (auto& [value, window] : r.windows)
        if (!window->is_child())
            result.push_back(window);
    return result;
}

LRESULT call_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (is_activate_request(message))
        return SetForegroundWindow(hwnd);
    // This reference keeps the window and its class alive even if the procedure destroys the
    // window.
    auto window = find_local(hwnd);
    if (!window || !window->window_class->proc)
        return 0;
    return window->window_class->proc(hwnd, message, wParam, lParam);
}

std::uint64_t activation_stamp()
{
    static std::atomic<std::uint64_t> last {0};
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t stamp = static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + now.tv_nsec;
    std::uint64_t previous = last.load();
    while (true) {
        // If the last stamp is 500 and the clock reads 480, this gives 501. A failed exchange
        // reloads previous, so no two calls in this process share a stamp.
        std::uint64_t next = std::max(stamp, previous + 1);
        if (last.compare_exchange_weak(previous, next))
            return next;
    }
}

TableEntry entry_of(const Window& window)
{
    // One locked read keeps visibility, stamp and title consistent with each other.
    return window.read([&](const WindowState& state) {
        return TableEntry {window.hwnd, static_cast<DWORD>(getpid()), window.queue->thread_id(),
            window.parent, state.visible, state.stamp, window.window_class->name, state.title};
    });
}

} // namespace platform::ui
