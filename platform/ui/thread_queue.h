#pragma once

// The message queue of one thread (internal to the ui layer).

#include "platform/ui/messages.h"
#include "platform/ui/thread_connections.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace platform::ui {

// A message sent from another thread or process, run by the queue's thread.
struct SentMessage {
    virtual ~SentMessage() = default;

    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;

    std::mutex lock;
    std::condition_variable done_signal;
    bool done = false;
    LRESULT result = 0;

    // Called once by the thread that ran it (with 0 when that thread ended first).
    virtual void complete(LRESULT value);
    // False when the time-out passed first.
    bool wait_done(std::chrono::milliseconds timeout);
};

class ThreadQueue {
public:
    ThreadQueue();
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    DWORD thread_id() const { return owner; }

    void post(const MSG& msg);
    void send(std::shared_ptr<SentMessage> message);
    // Raises the queue's quit flag: WM_QUIT is reported once no posted message is waiting.
    void post_quit(int exit_code);

    // One message by the filters, taken off the queue or left on it; runs messages sent from
    // elsewhere while it looks, and waits for one or answers at once.
    enum class Removal { keep, remove };
    enum class Waiting { answer_at_once, wait_for_one };
    bool get(MSG* msg, HWND hwnd, UINT min, UINT max, Removal removal, Waiting waiting);
    bool wait(DWORD timeout_ms);

    // Runs every message sent from other threads and processes, the requests of the
    // connections this thread took over among them.
    void run_sent_messages();
    // Any thread: lets this thread serve a connection to its windows itself (see
    // ThreadConnections::adopt).
    bool adopt(const std::shared_ptr<ServedConnection>& connection, const ServeLimits& limits,
        const SocketServer::Handler& handler);

    void set_timer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
    bool kill_timer(HWND hwnd, UINT_PTR id);

    void invalidate(HWND hwnd);
    bool validate(HWND hwnd);
    bool is_invalid(HWND hwnd);

    // Drops the window's posted messages, timers and paint state.
    void forget_window(HWND hwnd);

    // The descriptor that becomes readable when something arrives, for a thread that polls it
    // with other descriptors between sleep_begin and sleep_end; woken says whether the poll
    // found it readable.
    int wake_descriptor() const { return connections.descriptor(); }
    void sleep_begin();
    void sleep_end(bool woken);

private:
    // The monotonic clock read inline: the loop looks at its timers on every pass.
    struct Clock {
        using duration = std::chrono::nanoseconds;
        using rep = duration::rep;
        using period = duration::period;
        using time_point = std::chrono::time_point<Clock>;
        static constexpr bool is_steady = true;
        static time_point now() noexcept
        {
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            return time_point(duration(static_cast<rep>(now.tv_sec) * 1'000'000'000 + now.tv_nsec));
        }
    };
    static constexpr Clock::rep no_timer = std::numeric_limits<Clock::rep>::max();

    struct TimerEntry {
        HWND hwnd = nullptr;
        UINT_PTR id = 0;
        UINT elapse_ms = 0;
        TIMERPROC proc = nullptr;
        Clock::time_point due;
    };

    void wake();
    void drain_wake();
    bool attempt(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove);
    bool take_queued(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove);
    void run_queued_sent_messages();
    bool has_pending();
    // Under the lock, after every change: what a look without the lock reads.
    void note_contents();
    // True when a look under the lock would surely find nothing (it may say false all the same).
    bool surely_empty() const;
    bool take_posted(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove);
    bool take_quit(MSG* msg, bool remove);
    bool take_paint(MSG* msg, HWND hwnd, UINT min, UINT max);
    bool take_timer(MSG* msg, HWND hwnd, UINT min, UINT max, bool remove);
    int next_timeout_ms(int limit);

    DWORD owner = 0;
    int wake_fd = -1;
    std::atomic<int> sleepers {0};
    std::mutex lock;
    std::deque<MSG> posted;
    bool quit_posted = false;
    int quit_code = 0;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::atomic<std::size_t> sent_waiting {0}; // sent.size(), for a look without the lock
    std::vector<TimerEntry> timers;
    std::vector<HWND> invalid;
    // Whether a posted message, a quit or a paint waits, and when the first timer falls due:
    // most looks of the loop find nothing, and take neither the lock nor the lines it guards.
    std::atomic<bool> holds_messages {false};
    std::atomic<Clock::rep> first_due {no_timer};
    ThreadConnections connections {wake_fd};
};

// The calling thread's queue, made on first use; the reference lasts as long as the thread.
const std::shared_ptr<ThreadQueue>& current_queue();
// The queue of a thread of this process, or null.
std::shared_ptr<ThreadQueue> queue_of_thread(DWORD thread_id);

bool message_matches(const MSG& msg, HWND hwnd, UINT min, UINT max);

} // namespace platform::ui
