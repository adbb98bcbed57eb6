#pragma once

// Watches every stylus stroke on the device, whatever program is in front, through the
// journal-record hook, and writes the codes of the strokes it recognises to the queue. The
// constructor installs the hook and the destructor removes it; the hook's state belongs to
// the process, since the system calls the procedure without context.

#include "platform/ipc/journal_hook.h"

namespace wakeward {

class GestureHook {
public:
    GestureHook();
    ~GestureHook();
    GestureHook(const GestureHook&) = delete;
    GestureHook& operator=(const GestureHook&) = delete;

    // False when coredll lacks one of the hook's entry points: the daemon then runs without
    // the strokes.
    static bool installed();

    static platform::LRESULT journal_proc(int code, platform::WPARAM wParam, platform::LPARAM lParam);
};

} // namespace wakeward
