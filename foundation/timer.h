#pragma once

// One-shot timers on the active-object scheduler. Owners that want a period arm their timer
// again inside on_timer.

#include "foundation/active.h"

#include <memory>

namespace foundation {

class Timer;

class TimerCallback {
public:
    virtual void on_timer(Timer& timer) = 0;
    virtual ~TimerCallback() = default;
};

class TimerActive final : public CActive {
public:
    explicit TimerActive(Timer& owner)
        : owner(owner)
    {
    }

    // Arms the timer, withdrawing a running one first.
    void after(double seconds);

    void run() override;
    void do_cancel() override;

    std::uint32_t due_tick() const { return due; }

private:
    friend class CActiveScheduler;
    Timer& owner;
    std::uint32_t due = 0;
};

class Timer {
public:
    explicit Timer(TimerCallback& callback);
    virtual ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(double seconds);
    TimerActive& active_object() { return *active; }

private:
    friend class TimerActive;
    std::unique_ptr<TimerActive> active;
    TimerCallback& callback;
};

} // namespace foundation
