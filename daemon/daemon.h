#pragma once

// The power daemon's loop: it waits on the queue and on the home screen it started, keeps
// whether the home screen shows its lock screen, and turns each code into a command word for
// the home screen, handed to the running instance or given to a new start of it.

#include "daemon/gesture_hook.h"
#include "daemon/power_read_queue.h"
#include "daemon/task_closer.h"
#include "platform/process/process.h"

#include <string>
#include <vector>

namespace wakeward {

class Daemon {
public:
    // The program: "kill" ends a running daemon; any other start pokes the running daemon, or
    // becomes the daemon when none answers. Returns the exit code, 0.
    static int win_main(const std::u16string& command_line);

    explicit Daemon(PowerReadQueue& reader);
    ~Daemon();
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    // Until MESSAGE_EXIT.
    void run();

private:
    struct Word {
        // What the running home screen is handed.
        const char16_t* handed;
        // What a new start gets: a first start takes only "run", "lock" and "runsplash".
        const char16_t* started;
        const char* label;
        bool label_again;
    };

    // False on MESSAGE_EXIT.
    bool dispatch(int code, const std::u16string& time);
    void hand(const Word& word);
    void start_home_screen(const Word& word);
    void home_screen_ended(const std::u16string& time);
    void forget_started();

    PowerReadQueue& reader;
    std::vector<platform::HANDLE> wait_set;
    platform::PROCESS_INFORMATION started;
    bool locked = false;
    TaskCloser closer;
    GestureHook hook;
};

} // namespace wakeward
