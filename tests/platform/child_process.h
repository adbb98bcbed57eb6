#pragma once

// Runs one role of a test in a second process: the test binary itself, filtered to the
// ChildRole case of that name, on the same device root. Child cases skip themselves when
// they are run as ordinary tests.

#include "support/child_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test_child {

inline const char* role()
{
    return std::getenv("CORVANE_TEST_ROLE");
}

// True inside the child process of the named role.
inline bool is(const char* name)
{
    const char* r = role();
    return r && std::string(r) == name;
}

class Child {
public:
    Child(const std::string& name, const std::filesystem::path& root, std::vector<std::string> extra_env = {})
    {
        std::vector<std::string> env = {"CORVANE_TEST_ROLE=" + name, "CORVANE_ROOT=" + root.string()};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("CORVANE_", 0) != 0)
                env.emplace_back(*e);
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        pid = test_support::start_process("/proc/self/exe", {"--gtest_filter=ChildRole." + name}, env);
    }
    ~Child()
    {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t id() const { return pid; }

    // The exit status, or -1 when it did not exit normally.
    int wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill()
    {
        ::kill(pid, SIGKILL);
        wait();
    }

private:
    pid_t pid = -1;
    bool reaped = false;
};

// Polls a condition for at most a few seconds.
inline bool eventually(
    const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

} // namespace test_child

// A child role: its body runs only in the child process; its result is the exit code.
#define CHILD_ROLE(name)                                                                                     \
    static int child_role_body_##name();                                                                     \
    TEST(ChildRole, name)                                                                                    \
    {                                                                                                        \
        if (!test_child::is(#name))                                                                          \
            GTEST_SKIP() << "runs only as a child process";                                                  \
        std::_Exit(child_role_body_##name());                                                                \
    }                                                                                                        \
    static int child_role_body_##name()
