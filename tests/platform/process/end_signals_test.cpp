/*
 * Raises real signals and checks how EndSignals turns them into calls. The first test stays in the
 * test process, with a new watcher for each signal; the bodies meant to die by a signal run in a
 * child process through EXPECT_EXIT. The callbacks report back through atomics.
 */
#include "platform/process/end_signals.h"

#include "support/eventually.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using platform::EndSignals;

namespace {

TEST(EndSignalsTest, each_end_signal_runs_the_way_out_once_on_the_watcher_s_thread)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::atomic<int> calls {0};
        std::atomic<bool> on_own_thread {false};
        const auto main_thread = std::this_thread::get_id();
        {
            const EndSignals end_signals([&] {
                on_own_thread = std::this_thread::get_id() != main_thread;
                ++calls;
            });
            std::raise(signal);
            EXPECT_TRUE(test_support::eventually([&] { return calls == 1; }));
        }
        EXPECT_TRUE(on_own_thread);
        // Read again after the watcher is gone, so a second call during its destruction would
        // show.
        EXPECT_EQ(calls, 1);
    }
}

TEST(EndSignalsTest, a_second_signal_while_the_program_ends_ends_it_at_once_by_that_signal)
{
    EXPECT_EXIT(
        {
            std::atomic<bool> ending {false};
            const EndSignals end_signals([&] {
                // Set first, so that SIGINT is raised only once the callback is running.
                ending = true;
                pause(); // a teardown that takes its time
            });
            std::raise(SIGTERM);
            while (!ending)
                usleep(1000);
            std::raise(SIGINT);
            usleep(2000000);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST(EndSignalsTest, a_signal_ignored_at_the_start_stays_ignored_and_one_after_the_watcher_acts_as_before)
{
    // Exit code 1 means that the ignored SIGHUP reached the callback, 2 that SIGTERM no longer
    // kills once the watcher is gone.
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            std::atomic<bool> called {false};
            {
                const EndSignals end_signals([&] { called = true; });
                std::raise(SIGHUP);
                usleep(100000);
            }
            if (called)
                std::_Exit(1);
            std::raise(SIGTERM);
            std::_Exit(2);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

} // namespace
