#include "platform/ui/socket_server.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

std::unique_ptr<SocketServer> SocketServer::start(
    std::filesystem::path path, UniqueFd listener, Handler handler)
{
    int wake[2];
    if (!listener.valid() || pipe2(wake, O_CLOEXEC) != 0)
        return nullptr;
    return std::unique_ptr<SocketServer>(new SocketServer(
        std::move(path), std::move(listener), UniqueFd(wake[0]), UniqueFd(wake[1]), std::move(handler)));
}

SocketServer::SocketServer(
    std::filesystem::path path, UniqueFd listener, UniqueFd wake_read, UniqueFd wake_write, Handler handler)
    : socket_path(std::move(path))
    , listener(std::move(listener))
    , wake_read(std::move(wake_read))
    , wake_write(std::move(wake_write))
    , handler(std::move(handler))
    , thread(std::make_unique<std::thread>([this] { run(); }))
{
}

SocketServer::~SocketServer()
{
    if (getpid() != owner) {
        [[maybe_unused]] auto* parents = thread.release();
        return;
    }
    char stop = 0;
    [[maybe_unused]] auto written = write(wake_write.get(), &stop, 1);
    thread->join();
    unlink(socket_path.c_str());
}

void SocketServer::run()
{
    for (;;) {
        pollfd fds[2] = {{listener.get(), POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        UniqueFd connection(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.valid() && peer_is_same_user(connection.get()))
            handler(std::move(connection));
    }
}

} // namespace platform
