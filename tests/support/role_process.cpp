/*
 * Starts a role with start_process and keeps its pid; wait() collects the exit code, and the
 * destructor kills and reaps a role not yet waited for.
 */
#include "support/role_process.h"

#include "support/child_process.h"

#include <csignal>
#include <sys/wait.h>

namespace test_support {

RoleProcess::RoleProcess(const std::string& role, const std::filesystem::path& root,
    const std::vector<std::string>& extra_environment)
{
    pid = start_process(role_program(), {role}, role_environment(root, extra_environment));
}

RoleProcess::~RoleProcess()
{
    if (pid > 0 && !reaped)
        kill();
}

int RoleProcess::wait()
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // A reaped pid may be given to another process, so kill() checks this before it signals.
    reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RoleProcess::kill()
{
    if (pid <= 0 || reaped)
        return;
    ::kill(pid, SIGKILL);
    wait();
}

} // namespace test_support
