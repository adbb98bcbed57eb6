/*
 * Refreshes the task list first, then matches by window handle; a foreground window not listed is
 * left alone.
 */
#include "daemon/task_closer.h"

#include "platform/ui/window.h"

namespace wakeward {

void TaskCloser::close_foreground_task()
{
    tasks.refresh();
    platform::HWND foreground = platform::GetForegroundWindow();
    for (std::size_t index = 0; index < tasks.tasks().size(); ++index)
        if (tasks.tasks()[index].window == foreground)
            tasks.close_task(index);
}

} // namespace wakeward
