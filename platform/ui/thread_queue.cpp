#include "platform/ui/thread_queue.h"

#include "platform/never_destroyed.h"
#include "platform/ui/window_registry.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace ui {

namespace {

struct QueueDirectory {
    std::mutex lock;
    std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};

QueueDirectory& directory()
{
    static NeverDestroyed<QueueDirectory> instance;
    return *instance;
}

// Keeps the calling thread's queue alive and takes it out of the directory when the
// thread ends.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (!queue)
            return;
        auto& d = directory();
        std::lock_guard guard(d.lock);
        d.queues.erase(queue->thread_id());
    }
};

thread_local QueueHolder holder;

} // namespace

void SentMessage::complete(LRESULT value)
{
    std::lock_guard guard(lock);
    result = value;
    done = true;
    done_signal.notify_all();
}

bool SentMessage::wait_done(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(lock);
    return done_signal.wait_for(guard, timeout, [this] { return done; });
}

ThreadQueue::ThreadQueue()
    : owner(GetCurrentThreadId())
    , wake_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

ThreadQueue::~ThreadQueue()
{
    // Senders still waiting get 0 rather than hanging on a thread that is gone.
    for (auto& message : sent)
        message->complete(0);
    if (wake_fd >= 0)
        close(wake_fd);
}

void ThreadQueue::wake()
{
    // Only a thread that sleeps on the descriptor needs the system call.
    if (sleepers.load() == 0)
        return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(wake_fd, &one, sizeof one);
}

void ThreadQueue::drain_wake()
{
    std::uint64_t count = 0;
    [[maybe_unused]] auto got = read(wake_fd, &count, sizeof count);
}

void ThreadQueue::post(const MSG& msg)
{
    {
        std::lock_guard guard(lock);
        posted.push_back(msg);
        note_contents();
    }
    wake();
}

void ThreadQueue::post_quit(int exit_code)
{
    {
        std::lock_guard guard(lock);
        quit_posted = true;
        quit_code = exit_code;
        note_contents();
    }
    wake();
}

void ThreadQueue::send(std::shared_ptr<SentMessage> message)
{
    {
        std::lock_guard guard(lock);
        sent.push_back(std::move(message));
        sent_waiting.store(sent.size());
    }
    wake();
}

[[gnu::hot]] void ThreadQueue::run_sent_messages()
{
    run_queued_sent_messages();
    connections.serve_ready();
}

[[gnu::hot]] void ThreadQueue::run_queued_sent_messages()
{
    for (;;) {
        // Most looks find nothing sent and take no lock. A message counted after this look is
        // found by the next one, or wakes the poll that follows it: a thread announces its
        // sleep before its last look.
        if (sent_waiting.load() == 0)
            return;
        std::shared_ptr<SentMessage> next;
        {
            std::lock_guard guard(lock);
            if (sent.empty())
                return;
            next = std::move(sent.front());
            sent.pop_front();
            sent_waiting.store(sent.size());
        }
        next->complete(call_window_proc(next->hwnd, next->message, next->wParam, next->lParam));
    }
}

bool ThreadQueue::adopt(const std::shared_ptr<ServedConnection>& connection, const ServeLimits& limits,
    const SocketServer::Handler& handler)
{
    return connections.adopt(connection, limits, handler);
}

bool message_matches(const MSG& msg, HWND hwnd, UINT min, UINT max)
{
    if (msg.message == WM_QUIT)
        return true;
    if (hwnd == reinterpret_cast<HWND>(-1)) {
        if (msg.hwnd != nullptr)
            return false;
    } else if (hwnd != nullptr && msg.hwnd != hwnd) {
        return false;
    }
    if (min == 0 && max == 0)
        return true;
    return msg.message >= min && msg.message <= max;
}

bool ThreadQueue::take_posted(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove)
{
    auto found = std::find_if(
        posted.begin(), posted.end(), [&](const MSG& m) { return message_matches(m, hwnd, min, max); });
    if (found == posted.end())
        return false;
    *msg = *found;
    if (remove)
        posted.erase(found);
    return true;
}

bool ThreadQueue::take_quit(MSG* msg, bool remove)
{
    if (!quit_posted)
        return false;
    *msg = MSG {nullptr, WM_QUIT, static_cast<WPARAM>(quit_code), 0, message_clock(), {}};
    if (remove)
        quit_posted = false;
    return true;
}

bool ThreadQueue::take_paint(MSG* msg, HWND hwnd, UINT min, UINT max)
{
    for (HWND window : invalid) {
        MSG paint {window, WM_PAINT, 0, 0, message_clock(), {}};
        if (hwnd != reinterpret_cast<HWND>(-1) && message_matches(paint, hwnd, min, max)) {
            *msg = paint;
            return true;
        }
    }
    return false;
}

bool ThreadQueue::take_timer(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove)
{
    // The loop looks for messages on every frame: without timers it reads no clock.
    if (timers.empty())
        return false;
    auto now = Clock::now();
    for (auto& timer : timers) {
        if (timer.due > now)
            continue;
        MSG tick {timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), message_clock(), {}};
        if (!message_matches(tick, hwnd, min, max))
            continue;
        // Several periods that passed unread become one WM_TIMER.
        if (remove)
            timer.due = now + std::chrono::milliseconds(timer.elapse_ms);
        *msg = tick;
        return true;
    }
    return false;
}

int ThreadQueue::next_timeout_ms(int limit)
{
    std::lock_guard guard(lock);
    auto now = Clock::now();
    long long best = limit < 0 ? -1 : limit;
    for (const auto& timer : timers) {
        long long left = std::chrono::ceil<std::chrono::milliseconds>(timer.due - now).count();
        left = std::max(0LL, left);
        if (best < 0 || left < best)
            best = left;
    }
    return static_cast<int>(best);
}

void ThreadQueue::sleep_begin()
{
    ++sleepers;
}

void ThreadQueue::sleep_end(bool woken)
{
    --sleepers;
    // A wake-up that came after the last look stays readable and ends the next poll at once,
    // which then drains it: that costs a pass, where reading on every wake-up costs a call.
    if (woken)
        drain_wake();
}

bool ThreadQueue::attempt(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove)
{
    run_sent_messages();
    return take_queued(msg, hwnd, min, max, remove);
}

bool ThreadQueue::take_queued(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove)
{
    std::lock_guard guard(lock);
    const bool taken = take_posted(msg, hwnd, min, max, remove) || take_quit(msg, remove)
        || take_paint(msg, hwnd, min, max) || take_timer(msg, hwnd, min, max, remove);
    if (taken && remove)
        note_contents();
    return taken;
}

void ThreadQueue::note_contents()
{
    holds_messages.store(!posted.empty() || quit_posted || !invalid.empty(), std::memory_order_release);
    Clock::rep first = no_timer;
    for (const auto& timer : timers)
        first = std::min(first, timer.due.time_since_epoch().count());
    first_due.store(first, std::memory_order_release);
}

[[gnu::hot]] bool ThreadQueue::surely_empty() const
{
    // A message that comes after this look is found by the next one, as after a look under
    // the lock.
    if (holds_messages.load(std::memory_order_acquire))
        return false;
    // Without timers there is no clock to read.
    const Clock::rep due = first_due.load(std::memory_order_acquire);
    return due == no_timer || Clock::now().time_since_epoch().count() < due;
}

[[gnu::hot]] bool ThreadQueue::get(MSG* msg, HWND hwnd, UINT min, UINT max, Removal removal, Waiting waiting)
{
    const bool remove = removal == Removal::remove;
    for (;;) {
        if (waiting == Waiting::answer_at_once) {
            run_sent_messages();
            return !surely_empty() && take_queued(msg, hwnd, min, max, remove);
        }
        if (attempt(msg, hwnd, min, max, remove))
            return true;
        // Announced before the second look: a message posted after it wakes the poll. The
        // connections need no second look: what they hold keeps the wait below from sleeping.
        sleep_begin();
        run_queued_sent_messages();
        if (take_queued(msg, hwnd, min, max, remove)) {
            sleep_end(false);
            return true;
        }
        bool woken = false;
        connections.wait(next_timeout_ms(-1), woken);
        sleep_end(woken);
    }
}

bool ThreadQueue::has_pending()
{
    std::lock_guard guard(lock);
    return !posted.empty() || quit_posted || !sent.empty() || !invalid.empty();
}

bool ThreadQueue::wait(DWORD timeout_ms)
{
    sleep_begin();
    if (has_pending()) {
        sleep_end(false);
        return true;
    }
    int limit = timeout_ms == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeout_ms, 0x7FFFFFFF));
    bool woken = false;
    int ready = connections.wait(next_timeout_ms(limit), woken);
    sleep_end(woken);
    if (ready > 0)
        return true;
    // A timer that fell due counts as a message.
    std::lock_guard guard(lock);
    auto now = Clock::now();
    return std::any_of(timers.begin(), timers.end(), [&](const TimerEntry& t) { return t.due <= now; });
}

void ThreadQueue::set_timer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc)
{
    {
        std::lock_guard guard(lock);
        auto due = Clock::now() + std::chrono::milliseconds(elapse_ms);
        auto found = std::find_if(
            timers.begin(), timers.end(), [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
        if (found != timers.end())
            *found = TimerEntry {hwnd, id, elapse_ms, proc, due};
        else
            timers.push_back(TimerEntry {hwnd, id, elapse_ms, proc, due});
        note_contents();
    }
    wake();
}

bool ThreadQueue::kill_timer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard guard(lock);
    auto found = std::find_if(
        timers.begin(), timers.end(), [&](const TimerEntry& t) { return t.hwnd == hwnd && t.id == id; });
    if (found == timers.end())
        return false;
    timers.erase(found);
    note_contents();
    return true;
}

void ThreadQueue::invalidate(HWND hwnd)
{
    {
        std::lock_guard guard(lock);
        if (std::find(invalid.begin(), invalid.end(), hwnd) != invalid.end())
            return;
        invalid.push_back(hwnd);
        note_contents();
    }
    wake();
}

bool ThreadQueue::validate(HWND hwnd)
{
    std::lock_guard guard(lock);
    auto found = std::find(invalid.begin(), invalid.end(), hwnd);
    if (found == invalid.end())
        return false;
    invalid.erase(found);
    note_contents();
    return true;
}

bool ThreadQueue::is_invalid(HWND hwnd)
{
    std::lock_guard guard(lock);
    return std::find(invalid.begin(), invalid.end(), hwnd) != invalid.end();
}

void ThreadQueue::forget_window(HWND hwnd)
{
    std::lock_guard guard(lock);
    // A quit posted to the window is the thread's: the first one stays, as a thread message.
    auto quit = std::find_if(
        posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == hwnd && m.message == WM_QUIT; });
    if (quit != posted.end()) {
        quit->hwnd = nullptr;
        quit->lParam = 0;
    }
    std::erase_if(posted, [&](const MSG& m) { return m.hwnd == hwnd; });
    std::erase_if(timers, [&](const TimerEntry& t) { return t.hwnd == hwnd; });
    std::erase(invalid, hwnd);
    note_contents();
}

[[gnu::hot]] const std::shared_ptr<ThreadQueue>& current_queue()
{
    if (!holder.queue) {
        holder.queue = std::make_shared<ThreadQueue>();
        auto& d = directory();
        std::lock_guard guard(d.lock);
        d.queues[holder.queue->thread_id()] = holder.queue;
    }
    return holder.queue;
}

std::shared_ptr<ThreadQueue> queue_of_thread(DWORD thread_id)
{
    auto& d = directory();
    std::lock_guard guard(d.lock);
    auto found = d.queues.find(thread_id);
    return found == d.queues.end() ? nullptr : found->second.lock();
}

} // namespace ui

DWORD GetCurrentThreadId()
{
    thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

namespace {

std::atomic<DWORD> known_process_id {0};

void forget_process_id()
{
    known_process_id.store(0, std::memory_order_relaxed);
}

} // namespace

DWORD GetCurrentProcessId()
{
    // Asked on every message to a window of another process, so it is not a system call each
    // time; a child made by fork asks afresh.
    [[maybe_unused]] static const int registered = pthread_atfork(nullptr, nullptr, forget_process_id);
    DWORD id = known_process_id.load(std::memory_order_relaxed);
    if (id == 0) {
        id = static_cast<DWORD>(getpid());
        known_process_id.store(id, std::memory_order_relaxed);
    }
    return id;
}

DWORD message_clock()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace platform
