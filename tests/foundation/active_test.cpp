/*
 * Checks how CActiveScheduler runs completed requests through a hidden window and the message
 * loop. An object is armed with set_active(), completed by notify() from this or another thread,
 * and run when the loop dispatches the ready message; cancel() takes a request back and waits for
 * its completion or for WM_QUIT. Timer is built on the same objects. The tests share the fixture's
 * scheduler setup, and child processes show that steps out of order end the program.
 */
#include "foundation/active.h"

#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/timer.h"
#include "log_text.h"
#include "platform/state/clock.h"
#include "platform/ui/messages.h"
#include "support/temp_device_root.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace foundation;
using namespace platform;

namespace {

class ActiveTest : public test_support::DeviceRootTest {
protected:
    ~ActiveTest() override
    {
        // Runs before the scheduler is destroyed. The messages are thrown away undispatched, so
        // that a leftover ready message or WM_QUIT does not reach the next test on this thread.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) { }
    }

    // Runs the loop until the condition holds (or a few seconds pass).
    bool pump_until(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        MSG msg;
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            // The condition is asked again before each message, so the loop stops as soon as it
            // holds and leaves the rest queued.
            if (wait_for_message(20))
                while (!condition() && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessage(&msg);
        }
        return condition();
    }

    // Dispatches what waits now, without blocking.
    void pump_once()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }

    CActiveScheduler scheduler {u"FacettoClass_Test"};
};

struct Recorder : TimerCallback {
    // Not owned: the vector has to outlive the recorder's last callback.
    std::vector<std::string>* log;
    std::string name;
    DWORD thread = 0;
    Recorder(std::vector<std::string>* log, std::string name)
        : log(log)
        , name(std::move(name))
    {
    }
    void on_timer(Timer&) override
    {
        thread = GetCurrentThreadId();
        log->push_back(name);
    }
};

TEST_F(ActiveTest, hidden_window_has_the_application_class_name)
{
    char16_t text[64];
    GetClassName(scheduler.window(), text, 64);
    EXPECT_EQ(std::u16string(text), u"CActiveFacettoClass_Test");
    GetWindowText(scheduler.window(), text, 64);
    EXPECT_EQ(std::u16string(text), u"CActiveFacettoClass_Test");
    EXPECT_FALSE(IsWindowVisible(scheduler.window()));
}

TEST_F(ActiveTest, timers_complete_on_the_ui_thread_in_due_order)
{
    std::vector<std::string> log;
    Recorder late(&log, "late"), early(&log, "early");
    Timer late_timer(late), early_timer(early);
    // Started in the opposite order to their due times, so the order in the log comes from the
    // delays and not from the calls.
    late_timer.start(0.06);
    early_timer.start(0.02);
    ASSERT_TRUE(pump_until([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string> {"early", "late"}));
    EXPECT_EQ(early.thread, GetCurrentThreadId());
}

TEST_F(ActiveTest, timer_of_under_half_a_millisecond_is_due_at_once_and_runs_at_the_next_ready_message)
{
    std::vector<std::string> log;
    Recorder now(&log, "now");
    Timer timer(now);
    DWORD before = GetTickCount();
    // 0.4 ms rounds to no delay. One tick of difference is allowed below because the clock may
    // move between the two readings.
    timer.start(0.0004);
    EXPECT_GE(timer.active_object().due_tick(), before);
    EXPECT_LE(timer.active_object().due_tick() - before, 1u);
    EXPECT_TRUE(timer.active_object().is_active()); // notified, not yet run
    EXPECT_TRUE(log.empty());
    pump_once();
    EXPECT_EQ(log, std::vector<std::string> {"now"});
    EXPECT_FALSE(timer.active_object().is_active());
}

TEST_F(ActiveTest, rearming_withdraws_the_first_request_and_destroying_cancels)
{
    std::vector<std::string> log;
    Recorder once(&log, "once"), never(&log, "never");
    Timer timer(once);
    timer.start(10.0);
    timer.start(0.01);
    {
        Timer doomed(never);
        // Due at once, so its completion may already be waiting when the timer is destroyed at the
        // end of the block.
        doomed.start(0.0);
    }
    ASSERT_TRUE(pump_until([&] { return !log.empty(); }));
    // Leaves time for a second, unwanted completion to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pump_once();
    EXPECT_EQ(log, std::vector<std::string> {"once"});
}

// Fault mended: a timer due more than 10000 s ahead set no window timer and never ran.
TEST_F(ActiveTest, a_timer_due_after_hours_still_sets_the_window_timer)
{
    std::vector<std::string> log;
    Recorder later(&log, "later");
    Timer timer(later);
    timer.start(20000.0);
    // KillTimer() succeeds only for a timer that exists, so this shows that the window timer was
    // set without waiting 20000 s. It also removes that timer, and the next start() has to set it
    // again.
    EXPECT_TRUE(KillTimer(scheduler.window(), 1));
    timer.start(5.0);
    EXPECT_TRUE(KillTimer(scheduler.window(), 1));
}

TEST_F(ActiveTest, periodic_callback_rearms_inside_on_timer)
{
    struct Periodic : TimerCallback {
        int count = 0;
        void on_timer(Timer& timer) override
        {
            // The request is already over when on_timer() runs, so starting again here is allowed.
            // Runs 1 and 2 start it again and run 3 does not, which leaves the timer inactive.
            if (++count < 3)
                timer.start(0.005);
        }
    } periodic;
    Timer timer(periodic);
    timer.start(0.005);
    EXPECT_TRUE(pump_until([&] { return periodic.count == 3; }));
    EXPECT_FALSE(timer.active_object().is_active());
}

// Completes when another thread says so.
struct Request final : CActive {
    std::atomic<int> runs {0};
    // Lets a test arrange the completion that cancel() waits for; left empty, cancelling brings
    // none about.
    std::function<void()> on_cancel;
    void run() override { ++runs; }
    void do_cancel() override
    {
        if (on_cancel)
            on_cancel();
    }
};

TEST_F(ActiveTest, notify_from_another_thread_wakes_the_loop_and_runs_on_the_ui_thread)
{
    struct Probe final : CActive {
        DWORD thread = 0;
        void run() override { thread = GetCurrentThreadId(); }
        void do_cancel() override { }
    } probe;
    // Armed before the worker starts, because notifying an object that is not active ends the
    // program.
    scheduler.set_active(probe);
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        scheduler.notify(probe);
    });
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0)); // blocks until the worker's notify
    DispatchMessage(&msg);
    worker.join();
    EXPECT_EQ(probe.thread, GetCurrentThreadId());
}

TEST_F(ActiveTest, cancel_waits_for_the_completion_and_other_ready_objects_still_run)
{
    Request cancelled, bystander;
    scheduler.set_active(cancelled);
    scheduler.set_active(bystander);
    std::thread worker;
    cancelled.on_cancel = [&] {
        worker = std::thread([&] {
            // The bystander completes first, so cancel() meets its ready message while still
            // waiting for the other one.
            scheduler.notify(bystander);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            scheduler.notify(cancelled);
        });
    };
    cancelled.cancel();
    worker.join();
    EXPECT_FALSE(cancelled.is_active());
    pump_once(); // the ready message that cancel took is posted again
    EXPECT_EQ(bystander.runs, 1);
    EXPECT_EQ(cancelled.runs, 0);
}

// Fault mended: a cancel that met WM_QUIT swallowed it, and the program never ended.
TEST_F(ActiveTest, cancel_that_meets_quit_posts_it_again)
{
    Request stuck;
    scheduler.set_active(stuck);
    // Nothing will complete this request, so WM_QUIT is what ends the wait. The code 3 shows that
    // the message comes back with its exit code.
    PostQuitMessage(3);
    stuck.cancel();
    EXPECT_FALSE(stuck.is_active());
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 3u);
    scheduler.notify(stuck); // the late completion is dropped
    pump_once();
    EXPECT_EQ(stuck.runs, 0);
}

// Mended fault: a request withdrawn on WM_QUIT and armed again ran its stale completion as the
// new one, and the new completion then ended the program.
TEST_F(ActiveTest, a_request_withdrawn_on_quit_and_armed_again_drops_its_stale_completion)
{
    Request request;
    scheduler.set_active(request);
    PostQuitMessage(0);
    request.cancel();
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    // The withdrawn request still owes one completion, so of the two notifications below the first
    // is dropped and the second runs the object.
    scheduler.set_active(request);
    scheduler.notify(request); // the completion of the withdrawn request
    pump_once();
    EXPECT_EQ(request.runs, 0);
    EXPECT_TRUE(request.is_active());
    scheduler.notify(request);
    pump_once();
    EXPECT_EQ(request.runs, 1);
    EXPECT_FALSE(request.is_active());
}

class ActiveDeathTest : public ActiveTest {
protected:
    void SetUp() override
    {
        reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1);
        // Started here, so that reading it after a child's fatal line does not start it afresh.
        get_log();
    }

    // The last line of the log, which a fatal error writes just before the process ends.
    std::string last_log_line() const
    {
        const std::string text = log_text(device_root.path());
        // The search starts before the final newline, which would otherwise be found first. For
        // "a\nb\n" it starts at 2, finds the newline at 1 and the line returned is "b\n".
        const std::size_t start = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        return text.substr(start == std::string::npos ? 0 : start + 1);
    }
};

TEST_F(ActiveDeathTest, broken_protocol_ends_the_program_with_its_fatal_line)
{
    // Held by pointer so that a breach can destroy it while its request is active.
    auto doomed = std::make_unique<Request>();
    Request twice, idle, left;
    const auto id = [](const CActive& object) { return std::to_string(object.identifier()); };
    struct Case {
        std::function<void()> breach;
        std::string line;
    } cases[] = {
        {[&] {
             scheduler.set_active(*doomed);
             doomed.reset();
         },
            "Gluck: Active object " + id(*doomed) + " is already active @ CActive::~CActive()\n"},
        {[&] {
             scheduler.set_active(twice);
             scheduler.set_active(twice);
         },
            "Gluck: Object " + id(twice) + " is already active @ CActiveScheduler::set_active()\n"},
        {[&] { scheduler.notify(idle); },
            "Gluck: Active object " + id(idle) + " is not active @ CActiveScheduler::notify()\n"},
        {[&] {
             // The second scheduler is destroyed at the end of this block with one request
             // outstanding, hence the counter of 1.
             CActiveScheduler second(u"FacettoClass_Other");
             second.set_active(left);
         },
            "Gluck: Some active objects still live while scheduler is terminating active_counter=1 @ \n"},
    };
    for (const Case& c : cases) {
        // The breach runs in the child process alone, so the objects here stay idle. Its message
        // is then read from the log under the device root that both processes use.
        EXPECT_EXIT(c.breach(), testing::ExitedWithCode(gluck_exit_code), "");
        EXPECT_EQ(last_log_line(), c.line);
    }
}

} // namespace
