#pragma once

// The windows of this process (internal to the ui layer).

#include "platform/ui/thread_queue.h"
#include "platform/ui/window.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

struct WindowClass {
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> window_class;
    std::u16string title;
    HWND parent = nullptr; // the parent of a child, the owner of a top-level window
    DWORD style = 0;
    bool visible = false;
    bool enabled = true;
    bool minimized = false;
    RECT rect;
    std::shared_ptr<ThreadQueue> queue;
    std::uint64_t stamp = 0; // last activation; the larger, the nearer the front
    bool destroying = false;

    bool is_child() const { return (style & WS_CHILD) != 0; }
};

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
