#include "platform/process/process_alive.h"

#include "platform/handles.h"
#include "platform/process/process.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

class ProcessAlive : public test_support::DeviceRootTest {
protected:
    static pid_t sleeper() { return test_support::start_process("/bin/sleep", {"30"}, {}); }

    static void end(pid_t pid, bool reap)
    {
        kill(pid, SIGKILL);
        if (reap) {
            waitpid(pid, nullptr, 0);
            return;
        }
        siginfo_t info {};
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    }
};

// One answer for every place that asks: no id of 0 or less names a process (kill would signal
// a group), a process we may not signal still runs, and one that ended only waits to be reaped
// has no start time any more.
TEST_F(ProcessAlive, ids_of_no_process_an_ended_one_and_a_zombie_are_told_from_running_ones)
{
    const pid_t ended = sleeper();
    end(ended, true);
    const pid_t zombie = sleeper();
    end(zombie, false);
    struct Case {
        const char* what;
        pid_t pid;
        bool alive;
        bool running;
    };
    const Case cases[] = {
        {"this process", getpid(), true, true},
        {"init, which we may not signal unless root", 1, true, true},
        {"0, which kill takes for our group", 0, false, false},
        {"a negative id", -1, false, false},
        {"an ended and reaped process", ended, false, false},
        {"an ended process not yet reaped", zombie, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(process_alive(c.pid), c.alive) << c.what;
        EXPECT_EQ(running_process_start(c.pid).has_value(), c.running) << c.what;
    }
    EXPECT_EQ(running_process_start(getpid()), running_process_start(getpid()));
    waitpid(zombie, nullptr, 0);
}

TEST_F(ProcessAlive, open_process_and_its_exit_code_follow_the_same_answer)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(OpenProcess(0, FALSE, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    const pid_t running = sleeper();
    HANDLE opened = OpenProcess(0, FALSE, static_cast<DWORD>(running));
    ASSERT_NE(opened, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    end(running, true);
    // Not ours to reap: the code of a process another started is not known.
    EXPECT_TRUE(GetExitCodeProcess(opened, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(opened);
    EXPECT_EQ(OpenProcess(0, FALSE, static_cast<DWORD>(running)), nullptr);
}

} // namespace
