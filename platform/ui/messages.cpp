#include "platform/ui/messages.h"

#include "platform/ui/window_registry.h"
#include "platform/ui/window_table_client.h"
#include "platform/ui/window_table_requests.h"
#include "platform/ui/window_table_wire.h"

#include <algorithm>
#include <atomic>

namespace platform {

using namespace ui;

namespace {

// Shared by both window posting calls, so that they differ only in the time stamp. TRUE means the
// message was queued or handed on, not that it has been handled.
BOOL post_to(HWND hwnd, const MSG& msg)
{
    if (!hwnd) {
        current_queue()->post(msg);
        return TRUE;
    }
    if (auto window = find_local(hwnd)) {
        window->queue->post(msg);
        return TRUE;
    }
    // A handle that counts as local but was not found above belongs to a destroyed window, so it
    // falls through to the error instead of being looked up among other processes.
    if (!is_local(hwnd) && foreign_window(hwnd)) {
        if (!may_cross_processes(msg.message, msg.lParam)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return foreign_post(hwnd, msg.message, msg.wParam, msg.lParam);
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// A filter on a window that is gone takes no message; GetMessage would wait for ever.
[[gnu::hot]] bool filters_on_a_lost_window(HWND hwnd)
{
    if (!hwnd || hwnd == reinterpret_cast<HWND>(-1) || find_local(hwnd))
        return false;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return true;
}

// Waits for another thread of this process to run a sent message, running the messages
// sent to this thread meanwhile, so that two threads sending to each other do not lock up.
LRESULT wait_for_reply(const std::shared_ptr<SentMessage>& message)
{
    // If thread A sends to B while B sends to A, each runs the other's message between waits of at
    // most 5 ms, so both replies arrive. The result is read only once wait_done reports true.
    auto own = current_queue();
    while (!message->wait_done(std::chrono::milliseconds(5)))
        own->run_sent_messages();
    return message->result;
}

} // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return post_to(hwnd, MSG {hwnd, message, wParam, lParam, message_clock(), {}});
}

BOOL post_message_at(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time)
{
    return post_to(hwnd, MSG {hwnd, message, wParam, lParam, time, {}});
}

BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto queue = queue_of_thread(thread_id);
    if (!queue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    queue->post(MSG {nullptr, message, wParam, lParam, message_clock(), {}});
    return TRUE;
}

void PostQuitMessage(int exit_code)
{
    current_queue()->post_quit(exit_code);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (auto window = find_local(hwnd)) {
        // On the window's own thread the procedure runs at once, ahead of anything already posted.
        if (window->queue->thread_id() == GetCurrentThreadId())
            return call_window_proc(hwnd, message, wParam, lParam);
        // Shared ownership lets both the receiving queue and this waiting thread hold the message
        // until each is finished with it.
        auto sent = std::make_shared<SentMessage>();
        sent->hwnd = hwnd;
        sent->message = message;
        sent->wParam = wParam;
        sent->lParam = lParam;
        window->queue->send(sent);
        return wait_for_reply(sent);
    }
    if (hwnd && !is_local(hwnd)) {
        // WM_COPYDATA is let through here, though its lParam is a pointer, because the sender
        // waits and its buffer stays alive during the call. The posting path has no such
        // exception.
        if (message != WM_COPYDATA && !may_cross_processes(message, lParam)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return foreign_send(hwnd, message, wParam, lParam);
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max)
{
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (filters_on_a_lost_window(hwnd))
        return -1;
    current_queue()->get(
        msg, hwnd, min, max, ThreadQueue::Removal::remove, ThreadQueue::Waiting::wait_for_one);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

[[gnu::hot]] BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT remove)
{
    if (!msg || filters_on_a_lost_window(hwnd))
        return FALSE;
    const auto removal
        = (remove & PM_REMOVE) != 0 ? ThreadQueue::Removal::remove : ThreadQueue::Removal::keep;
    return current_queue()->get(msg, hwnd, min, max, removal, ThreadQueue::Waiting::answer_at_once);
}

BOOL TranslateMessage(const MSG*)
{
    // Keys arrive with their characters already made by the display backend.
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    // This comes before the null window check because a thread timer has no window, yet its
    // callback must still run.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, message_clock());
        return 0;
    }
    // Thread messages end here unhandled, so a message loop has to act on them before dispatching.
    if (!msg->hwnd)
        return 0;
    return call_window_proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

bool wait_for_message(DWORD timeout)
{
    return current_queue()->wait(timeout);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc)
{
    // Atomic because all threads draw from it. The increment comes first, so the first id handed
    // out is 0x7F01.
    static std::atomic<UINT_PTR> next_thread_timer {0x7F00};
    // A shorter period would turn the loop that waits for the timer into a busy loop.
    elapse_ms = std::max(elapse_ms, USER_TIMER_MINIMUM);
    std::shared_ptr<ThreadQueue> queue;
    if (hwnd) {
        auto window = find_local(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        queue = window->queue;
    } else {
        queue = current_queue();
        // Without a window, an id of 0 asks for a fresh one, which the caller needs for KillTimer;
        // a nonzero id is kept, so using it again restarts that timer.
        if (id == 0)
            id = ++next_thread_timer;
    }
    queue->set_timer(hwnd, id, elapse_ms, proc);
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<ThreadQueue> queue;
    if (hwnd) {
        auto window = find_local(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The timer lives in the queue of the window's thread, which need not be the calling
        // thread, so the lookup must mirror the one in SetTimer.
        queue = window->queue;
    } else {
        queue = current_queue();
    }
    if (!queue->kill_timer(hwnd, id)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

} // namespace platform
