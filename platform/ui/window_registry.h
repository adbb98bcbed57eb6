#pragma once

// The windows of this process (internal to the ui layer).

#include "platform/gdi/screen_dc.h"
#include "platform/ui/thread_queue.h"
#include "platform/ui/window.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::ui {

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
};

// What a window's calls change while other threads read it (the window table, EnumWindows,
// GetWindowText or IsWindowVisible from a thread that does not own the window).
struct WindowState {
    std::u16string title;
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    RECT rect;
    std::uint64_t stamp = 0; // last activation; the larger, the nearer the front
};

class Window {
public:
    // Fixed before the window is listed, so any thread reads them without a lock.
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> window_class;
    HWND parent = nullptr; // the parent of a child, the owner of a top-level window
    DWORD style = 0;
    std::shared_ptr<ThreadQueue> queue;
    std::atomic<bool> destroying = false;

    bool is_child() const { return (style & WS_CHILD) != 0; }

    // The changing state, only ever touched under the window's own lock: an uncontended lock
    // for the owner, and no registry-wide lock that PostMessage would wait on.
    template<typename Reader> auto read(Reader reader) const
    {
        std::lock_guard guard(lock);
        return reader(static_cast<const WindowState&>(state));
    }
    template<typename Changer> auto change(Changer changer)
    {
        std::lock_guard guard(lock);
        return changer(state);
    }

private:
    mutable std::mutex lock;
    WindowState state;
};

// The classes and windows of this process.
struct Registry {
    std::mutex lock;
    std::map<std::u16string, std::shared_ptr<WindowClass>> classes; // by folded name
    std::map<std::uintptr_t, std::shared_ptr<Window>> windows;
    std::uintptr_t next_serial = 1;
    HWND capture = nullptr;
    HWND focus = nullptr;
    PaintDcProvider paint_provider = window_paint_dc_provider();
};

Registry& registry();

// Window handles carry the owning process id in their upper half, so that any process of
// the root can tell whose window a handle names.
DWORD process_of(HWND hwnd);
bool is_local(HWND hwnd);

std::shared_ptr<Window> find_local(HWND hwnd);
std::vector<std::shared_ptr<Window>> local_top_level_windows();

LRESULT call_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A time stamp that orders activations across the processes of the machine.
std::uint64_t activation_stamp();

// The entry of a top-level window in the shared table.
struct TableEntry {
    HWND hwnd = nullptr;
    DWORD pid = 0;
    DWORD thread_id = 0;
    HWND parent = nullptr;
    bool visible = false;
    std::uint64_t stamp = 0;
    std::u16string class_name;
    std::u16string title;
};

TableEntry entry_of(const Window& window);

} // namespace platform::ui
