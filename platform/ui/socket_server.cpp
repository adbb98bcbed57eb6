/*
 * Ties a listening socket's lifetime to an object: starting registers it with the process's shared
 * loop, destruction withdraws it and unlinks its path.
 */
#include "platform/ui/socket_server.h"

#include "platform/ui/socket_loop.h"

namespace platform {

std::unique_ptr<SocketServer> SocketServer::start(
    std::filesystem::path path, UniqueFd listener, const ServeLimits& limits, Handler handler)
{
    if (!listener.valid())
        return nullptr;
    SocketLoop* loop = SocketLoop::of_this_process();
    if (!loop)
        return nullptr;
    // The handler may already run on the loop's thread before start returns.
    std::uint64_t id = loop->add(std::move(listener), limits, std::move(handler));
    return std::unique_ptr<SocketServer>(new SocketServer(std::move(path), *loop, id));
}

SocketServer::SocketServer(std::filesystem::path path, SocketLoop& loop, std::uint64_t id)
    : socket_path(std::move(path))
    , loop(loop)
    , id(id)
{
}

SocketServer::~SocketServer()
{
    // Fork does not copy the loop's thread, so in a child remove would wait forever.
    if (getpid() != owner)
        return;
    loop.remove(id);
    unlink(socket_path.c_str());
}

} // namespace platform
