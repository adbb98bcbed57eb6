/*
 * Starts the device tool as a child process and gathers its two output streams and its exit code.
 * Both pipes are read until the tool has closed them, and only then is the process waited for. If
 * a pipe cannot be made or the process does not start, the result keeps its exit code of -1 and
 * empty texts.
 */
#include "device_tool.h"

#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

namespace {

// Reads both pipes to their ends together, so that a full one never stalls the tool.
void collect(int out_fd, int err_fd, ToolResult& result)
{
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* into[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A closed pipe is reported through revents as well, without POLLIN; the read that
            // follows then returns 0 and ends that stream.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                // poll ignores entries with a negative descriptor, so the other pipe can go on
                // alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

std::filesystem::path device_tool()
{
    // The tests live in <build>/tests, the tool in <build>/tools/corvane-device.
    auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build / "tools" / "corvane-device" / "corvane-device";
}

ToolResult run_device_tool(
    const std::vector<std::string>& arguments, const std::vector<std::string>& extra_environment)
{
    ToolResult result;
    std::vector<std::string> environment(extra_environment);
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    int out[2], err[2];
    // Close-on-exec keeps the pipe ends from leaking into other programs that this process starts.
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = start_process(device_tool(), arguments, environment, out[1], err[1]);
    const bool started = pid > 0;
    // The parent's write ends must be closed before reading: as long as one is open, read never
    // reports the end and collect would wait for ever.
    close(out[1]);
    close(err[1]);
    if (started) {
        collect(out[0], err[0], result);
        int status = 0;
        waitpid(pid, &status, 0);
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(out[0]);
    close(err[0]);
    return result;
}

} // namespace test_support
