#pragma once

// Active objects: work that completes later runs on the UI thread. An object is set active
// when its request is made; when the request completes (notify, from any thread) the
// scheduler calls its run from the message loop, through a hidden window of its own.

#include "foundation/critical_section.h"
#include "platform/ui/window.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace foundation {

class CActive {
public:
    CActive();
    virtual ~CActive();
    CActive(const CActive&) = delete;
    CActive& operator=(const CActive&) = delete;

    // The request completed.
    virtual void run() = 0;
    // Makes the outstanding request complete now.
    virtual void do_cancel() = 0;

    // Withdraws the outstanding request, if any: run is not called for it.
    void cancel();

    bool is_active() const { return active; }
    std::int32_t identifier() const { return id; }

private:
    friend class CActiveScheduler;
    bool active = false;
    std::int32_t id = 0;
};

class TimerActive;
struct CActiveSchedulerImpl;

class CActiveScheduler {
public:
    // The hidden window's class is "CActive" followed by the application's window class.
    explicit CActiveScheduler(
        const std::u16string& application_class = u"FacettoClass_", platform::HINSTANCE module = nullptr);
    virtual ~CActiveScheduler();
    CActiveScheduler(const CActiveScheduler&) = delete;
    CActiveScheduler& operator=(const CActiveScheduler&) = delete;

    void set_active(CActive& object);
    // Announces a completion; callable from any thread.
    void notify(CActive& object);
    void process_actives();
    void cancel(CActive& object);
    void run_timers();

    // Arms a timer object: it is due after the given seconds.
    void arm_timer(TimerActive& timer, double seconds);

    platform::HWND window() const;

    static platform::LRESULT window_proc(
        platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

private:
    std::unique_ptr<CActiveSchedulerImpl> impl;
};

// The scheduler of the process (the application owns it), or null while there is none.
CActiveScheduler* active_scheduler();

inline constexpr platform::UINT WM_ACTIVE_READY = platform::WM_USER + 5;

} // namespace foundation
