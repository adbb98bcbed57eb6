/*
 * Starts an Xvfb that picks its own display number, reads that number through a pipe, and ends the
 * server in the destructor.
 */
#include "support/private_x_server.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

PrivateXServer::PrivateXServer()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::string fd = std::to_string(fds[1]);
    const char* argv[]
        = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr};
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        pid = -1;
    // The server now holds the write end, so if it exits before reporting, read returns 0 instead
    // of blocking.
    close(fds[1]);
    char buffer[16] = {};
    ssize_t n = pid > 0 ? read(fds[0], buffer, sizeof buffer - 1) : 0;
    close(fds[0]);
    if (n > 0)
        name = ":" + std::string(buffer, static_cast<std::size_t>(n - (buffer[n - 1] == '\n')));
}

PrivateXServer::~PrivateXServer()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

} // namespace test_support
