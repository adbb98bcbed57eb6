#include "foundation/active.h"

#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/timer.h"
#include "platform/state/clock.h"
#include "platform/ui/messages.h"

#include <algorithm>
#include <atomic>

namespace foundation {

using namespace platform;

struct CActiveSchedulerImpl {
    CriticalSection lock;
    std::int32_t active_counter = 0;
    std::list<CActive*> ready;
    std::list<TimerActive*> timers;
    // Objects whose cancel ended on WM_QUIT before their completion came: a late notify of one
    // is dropped rather than run.
    std::list<CActive*> withdrawn;
    HWND window = nullptr;
    std::u16string class_name;
    HINSTANCE module = nullptr;
};

namespace {

std::atomic<std::int32_t> next_identifier {1};
std::atomic<CActiveScheduler*> current_scheduler {nullptr};

// The window timer's longest wait; a timer due later is looked at again after it.
constexpr int no_timer = 10000000;
constexpr UINT_PTR timer_id = 1;

std::string text_of(std::int32_t value)
{
    return std::to_string(value);
}

} // namespace

CActive::CActive()
    : id(next_identifier.fetch_add(1))
{
}

CActive::~CActive()
{
    if (active)
        gluck("CActive::~CActive()", "Active object " + text_of(id) + " is already active");
}

void CActive::cancel()
{
    if (!active)
        return;
    if (auto* scheduler = active_scheduler())
        scheduler->cancel(*this);
}

CActiveScheduler* active_scheduler()
{
    return current_scheduler.load();
}

CActiveScheduler::CActiveScheduler(const std::u16string& application_class, HINSTANCE module)
    : impl(std::make_unique<CActiveSchedulerImpl>())
{
    impl->class_name = u"CActive" + application_class;
    impl->module = module;
    WNDCLASS wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &CActiveScheduler::window_proc;
    wc.hInstance = module;
    wc.lpszClassName = impl->class_name.c_str();
    RegisterClass(&wc);
    current_scheduler = this;
    impl->window = CreateWindowEx(0, impl->class_name.c_str(), impl->class_name.c_str(), WS_POPUP,
        CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, module, nullptr);
}

CActiveScheduler::~CActiveScheduler()
{
    if (impl->active_counter != 0)
        gluck("",
            "Some active objects still live while scheduler is terminating active_counter="
                + text_of(impl->active_counter));
    current_scheduler = nullptr;
    DestroyWindow(impl->window);
    UnregisterClass(impl->class_name.c_str(), impl->module);
}

HWND CActiveScheduler::window() const
{
    return impl->window;
}

void CActiveScheduler::set_active(CActive& object)
{
    if (object.active)
        gluck("CActiveScheduler::set_active()", "Object " + text_of(object.id) + " is already active");
    object.active = true;
    atomic_increment(&impl->active_counter);
}

void CActiveScheduler::notify(CActive& object)
{
    CriticalSectionLock guard(impl->lock);
    // The first completion after a withdrawal is the withdrawn request's, also when the object
    // was armed again since: it is dropped rather than run for the new request.
    auto withdrawn = std::find(impl->withdrawn.begin(), impl->withdrawn.end(), &object);
    if (withdrawn != impl->withdrawn.end()) {
        impl->withdrawn.erase(withdrawn);
        return;
    }
    if (!object.active)
        gluck("CActiveScheduler::notify()", "Active object " + text_of(object.id) + " is not active");
    impl->ready.push_back(&object);
    PostMessage(impl->window, WM_ACTIVE_READY, 0, 0);
}

void CActiveScheduler::process_actives()
{
    for (;;) {
        CActive* object = nullptr;
        {
            CriticalSectionLock guard(impl->lock);
            if (impl->ready.empty())
                return;
            object = impl->ready.front();
            impl->ready.pop_front();
        }
        if (!object->active)
            gluck("CActiveScheduler::process_actives()",
                "Active object " + text_of(object->id) + " is not marked active");
        object->active = false;
        atomic_decrement(&impl->active_counter);
        object->run();
    }
}

void CActiveScheduler::cancel(CActive& object)
{
    object.do_cancel();
    int taken = 0;
    for (;;) {
        {
            CriticalSectionLock guard(impl->lock);
            auto found = std::find(impl->ready.begin(), impl->ready.end(), &object);
            if (found != impl->ready.end()) {
                impl->ready.erase(found);
                object.active = false;
                atomic_decrement(&impl->active_counter);
                break;
            }
        }
        MSG msg;
        BOOL got = GetMessage(&msg, impl->window, WM_ACTIVE_READY, WM_ACTIVE_READY);
        if (got <= 0) {
            // The quit belongs to the message loop: put it back so the program still ends,
            // and withdraw the request whose completion has not come. Without the window
            // (-1) no completion can come either.
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            CriticalSectionLock guard(impl->lock);
            object.active = false;
            atomic_decrement(&impl->active_counter);
            // A completion that came while the quit was taken is removed here; only one still
            // to come is remembered, so that it is dropped.
            auto found = std::find(impl->ready.begin(), impl->ready.end(), &object);
            if (found != impl->ready.end())
                impl->ready.erase(found);
            else
                impl->withdrawn.push_back(&object);
            break;
        }
        ++taken;
    }
    if (taken > 0)
        PostMessage(impl->window, WM_ACTIVE_READY, 0, 0);
}

void CActiveScheduler::run_timers()
{
    KillTimer(impl->window, timer_id);
    DWORD now = GetTickCount();
    int nearest = no_timer;
    bool waiting = false;
    for (auto it = impl->timers.begin(); it != impl->timers.end();) {
        auto remaining = static_cast<std::int32_t>((*it)->due - now);
        if (remaining < 1) {
            TimerActive* due = *it;
            it = impl->timers.erase(it);
            notify(*due);
        } else {
            nearest = std::min(nearest, static_cast<int>(remaining));
            waiting = true;
            ++it;
        }
    }
    // A timer due beyond the longest wait still needs the window timer, or it would never run.
    if (waiting)
        SetTimer(impl->window, timer_id, static_cast<UINT>(nearest), nullptr);
}

void CActiveScheduler::arm_timer(TimerActive& timer, double seconds)
{
    timer.cancel();
    timer.due = GetTickCount() + static_cast<std::uint32_t>(static_cast<int>(seconds * 1000.0 + 0.5));
    set_active(timer);
    impl->timers.push_back(&timer);
    run_timers();
}

LRESULT CActiveScheduler::window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto* scheduler = active_scheduler(); scheduler && scheduler->impl->window == hwnd) {
        if (message == WM_ACTIVE_READY)
            scheduler->process_actives();
        else if (message == WM_TIMER)
            scheduler->run_timers();
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void TimerActive::after(double seconds)
{
    if (auto* scheduler = active_scheduler())
        scheduler->arm_timer(*this, seconds);
}

void TimerActive::run()
{
    owner.callback.on_timer(owner);
}

void TimerActive::do_cancel()
{
    due = GetTickCount();
    if (auto* scheduler = active_scheduler())
        scheduler->run_timers();
}

Timer::Timer(TimerCallback& callback)
    : active(std::make_unique<TimerActive>(*this))
    , callback(callback)
{
}

Timer::~Timer()
{
    active->cancel();
}

void Timer::start(double seconds)
{
    active->after(seconds);
}

} // namespace foundation
