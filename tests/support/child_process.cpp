/*
 * Starts programs and forked copies of this process, gathers what they write through a pipe and
 * turns their wait status into an exit code or a failure text. Where output is collected the order
 * is fixed: make the pipe, start the child, close the parent's write end, read to end of file,
 * then reap with waitpid. run_child and run_role differ only in the environment they build before
 * run_child_with does the work. The two fork helpers at the end run a function in the child
 * instead of another program.
 */
#include "support/child_process.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

namespace {

// End of file comes only when the last copy of the write end is closed, so this blocks for as long
// as any process, a grandchild included, still holds it.
std::string read_to_end(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

} // namespace

ChildResult run_child_with(const fs::path& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment)
{
    ChildResult result;
    int pipe_fds[2];
    // Close-on-exec keeps the two original descriptors out of the started program; the dup2 copies
    // on its stdout and stderr do not carry the flag and survive.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return result;
    pid_t pid = start_process(program, arguments, environment, pipe_fds[1]);
    // While this process held a write end of its own, read_to_end would never see end of file.
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return result;
    }
    // Reading comes before waitpid: a child that prints more than the pipe holds blocks until
    // somebody reads, and would never end.
    result.output = read_to_end(pipe_fds[0]);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

pid_t start_process(const fs::path& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, int output_fd)
{
    return start_process(program, arguments, environment, output_fd, output_fd);
}

pid_t start_process(const fs::path& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& environment, int output_fd, int error_fd)
{
    // args and env own the characters that argv and envp point into, so neither may change once
    // the pointers are taken. The program's path becomes argv[0], and both pointer lists end with
    // a null.
    std::vector<std::string> args {program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(environment);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
    if (error_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, error_fd, STDERR_FILENO);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, and takes the path as it is,
    // without a search through PATH.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

ChildResult run_child(const fs::path& program, const std::vector<std::string>& arguments,
    const std::vector<std::string>& extra_environment)
{
    // The extra entries come first: they win over the same names inherited.
    std::vector<std::string> environment(extra_environment);
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    return run_child_with(program, arguments, environment);
}

void end_window_owners(const std::string& windows_listing)
{
    std::istringstream lines(windows_listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string window;
        pid_t owner = 0;
        // The sign check matters because kill takes 0 and negative numbers as process groups. A
        // line whose second field is not a number is skipped.
        if (fields >> window >> owner && owner > 0 && owner != getpid())
            kill(owner, SIGKILL);
    }
}

fs::path role_program()
{
    return CORVANE_TEST_ROLES;
}

std::vector<std::string> role_environment(
    const fs::path& root, const std::vector<std::string>& extra_environment)
{
    std::vector<std::string> environment {"CORVANE_ROOT=" + root.string()};
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    // rfind from position 0 matches only at the start, so CORVANE_DISPLAY=x is dropped while
    // MY_CORVANE_X=1 is passed on.
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("CORVANE_", 0) != 0)
            environment.emplace_back(*e);
    return environment;
}

ChildResult run_role(
    const std::string& role, const fs::path& root, const std::vector<std::string>& extra_environment)
{
    return run_child_with(role_program(), {role}, role_environment(root, extra_environment));
}

std::string failure_in_child(const std::function<std::string()>& body)
{
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return "no pipe for the child";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        const std::string failure = body();
        [[maybe_unused]] auto written = write(pipe_fds[1], failure.data(), failure.size());
        // The exit code repeats the verdict: a body that returns "x" sends "x" and ends with 1, an
        // empty answer ends with 0.
        _exit(failure.empty() ? 0 : 1);
    }
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        return "no child";
    }
    std::string failure = read_to_end(pipe_fds[0]);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return "the child ended by signal " + std::to_string(WTERMSIG(status)) + " " + failure;
    // Code 1 with a text is an ordinary failure and falls through to the return. A body that
    // itself exits with 3 and writes nothing gives "the child ended with code 3".
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && failure.empty()))
        return "the child ended with code " + std::to_string(WEXITSTATUS(status));
    return failure;
}

int failures_of_children_at_once(int children, const std::function<bool(int)>& body)
{
    // Nothing is ever written to this pipe; its end of file is the starting signal.
    int barrier[2];
    if (pipe(barrier) != 0)
        return children;
    std::vector<pid_t> started;
    for (int i = 0; i < children; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            // A child that kept its inherited write end would wait for itself in the read below.
            close(barrier[1]);
            char go = 0;
            [[maybe_unused]] auto got = read(barrier[0], &go, 1); // all start when it closes
            _exit(body(i) ? 0 : 1);
        }
        if (pid > 0)
            started.push_back(pid);
    }
    close(barrier[0]);
    close(barrier[1]);
    // Children that could not be forked count as failed: with 4 wanted and 3 started the count
    // begins at 1.
    int failed = children - static_cast<int>(started.size());
    for (pid_t pid : started) {
        int status = 0;
        waitpid(pid, &status, 0);
        failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    return failed;
}

} // namespace test_support
