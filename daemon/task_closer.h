#pragma once

// Closes the program in front on the daemon's close stroke. The home screen is never listed
// by the running-program list, so it is never closed this way.

#include "device/tasks/task_list.h"

namespace wakeward {

class TaskCloser {
public:
    TaskCloser() = default;
    virtual ~TaskCloser() = default;
    TaskCloser(const TaskCloser&) = delete;
    TaskCloser& operator=(const TaskCloser&) = delete;

    // Asks every listed window that is the foreground window to close (WM_CLOSE).
    void close_foreground_task();

private:
    device::TaskList tasks;
};

} // namespace wakeward
