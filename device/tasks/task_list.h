#pragma once

// The programs that run now: the visible, titled top-level windows of other programs, each
// with its program file and an icon, and the means to bring one forward, close it or end it.
// Indexes refer to the last refresh.

#include "device/tasks/window_info.h"

#include <map>
#include <string>
#include <vector>

namespace device {

class TaskList final {
public:
    TaskList();
    ~TaskList();
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    void refresh();
    // By lower-cased title.
    void sort();

    const std::vector<WindowInfo>& tasks() const { return windows; }

    // Asks the program to close; false for a bad index, a window that may not be closed, or a
    // process that cannot be opened. Does not wait for the program.
    bool close_task(std::size_t index);
    bool activate(std::size_t index);
    // Ends the program at once.
    bool end_task(std::size_t index);

private:
    bool collect(platform::HWND window);
    void find_icons();
    void find_icon(std::size_t index);
    static platform::BOOL collect_window(platform::HWND window, platform::LPARAM list);

    std::vector<WindowInfo> windows;
    // The first icon found for each window class, owned.
    std::map<std::u16string, platform::HICON> class_icons;
    // Shown for programs whose own icon cannot be found, owned.
    platform::HICON default_icon = nullptr;
};

} // namespace device
