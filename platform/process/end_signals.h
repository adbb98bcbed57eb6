#pragma once

// A Linux user ends a program with Ctrl-C, with kill or by closing the session: SIGINT,
// SIGTERM and SIGHUP. While an EndSignals lives, the first of them makes the program end
// through its own way out, called on a thread of the watcher; a second one while it ends ends
// it at once, by that signal. The handler only writes the signal's number into a pipe, which
// is all a handler may safely do. A signal the process was started ignoring (a background
// job's SIGINT, nohup's SIGHUP) stays ignored.

#include <functional>
#include <thread>

namespace platform {

class EndSignals {
public:
    // One per process. `end` runs once, on the watcher's thread.
    explicit EndSignals(std::function<void()> end);
    // The signals act as they did before.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    void watch();

    std::function<void()> end;
    int read_end = -1;
    int write_end = -1;
    std::thread watcher;
};

} // namespace platform
