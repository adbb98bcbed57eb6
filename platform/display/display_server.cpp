#include "platform/display/display_server.h"

#include "platform/device_root.h"
#include "platform/display/screen.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

enum : std::uint32_t { request_input = 1, request_frame = 2 };

struct Request {
    std::uint32_t kind = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

// A frame larger than any screen the host makes is refused rather than allocated.
constexpr std::uint32_t largest_side = 8192;

// A client that stalls mid-request cannot hold the screen's server for long.
constexpr int io_timeout_ms = 2000;

std::string socket_path()
{
    return (runtime_dir() / "display").string();
}

bool fill_address(sockaddr_un& address, const std::string& path)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void set_timeouts(int fd)
{
    timeval timeout {io_timeout_ms / 1000, (io_timeout_ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool write_all(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool peer_is_us(int fd)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Binds the screen's socket, replacing one left by a dead process. -1 when a live one holds it.
int bind_listener()
{
    sockaddr_un address;
    if (!fill_address(address, socket_path()))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool alive = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        bool stale = !alive && errno == ECONNREFUSED;
        if (probe >= 0)
            close(probe);
        if (!stale || unlink(address.sun_path) != 0
            || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
    }
    if (listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool valid_input_kind(std::int32_t kind)
{
    return kind >= static_cast<std::int32_t>(InputKind::stylus_down)
        && kind <= static_cast<std::int32_t>(InputKind::power_key);
}

InputEvent event_of(const Request& request)
{
    InputEvent event;
    event.kind = static_cast<InputKind>(request.a);
    if (event.is_stylus()) {
        event.x = request.b;
        event.y = request.c;
    } else if (event.kind == InputKind::character) {
        event.character = static_cast<char16_t>(request.b);
    } else {
        event.key = static_cast<UINT>(request.b);
        event.repeat = request.c != 0;
    }
    return event;
}

// Connects to the screen's socket; -1 with the last error set when no program serves it.
int connect_screen()
{
    sockaddr_un address;
    int fd = fill_address(address, socket_path()) ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && peer_is_us(fd)) {
        set_timeouts(fd);
        return fd;
    }
    if (fd >= 0)
        close(fd);
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return -1;
}

} // namespace

std::unique_ptr<DisplayServer> DisplayServer::start(Screen& screen)
{
    int listener = bind_listener();
    if (listener < 0)
        return nullptr;
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        close(listener);
        return nullptr;
    }
    return std::unique_ptr<DisplayServer>(new DisplayServer(screen, listener, wake[0], wake[1]));
}

DisplayServer::DisplayServer(Screen& screen, int listener, int wake_read, int wake_write)
    : screen(screen)
    , listener(listener)
    , wake_read(wake_read)
    , wake_write(wake_write)
    , thread([this] { run(); })
{
}

DisplayServer::~DisplayServer()
{
    char stop = 0;
    [[maybe_unused]] auto written = write(wake_write, &stop, 1);
    thread.join();
    sockaddr_un address;
    if (fill_address(address, socket_path()))
        unlink(address.sun_path);
    close(listener);
    close(wake_read);
    close(wake_write);
}

void DisplayServer::run()
{
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {wake_read, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        if (peer_is_us(connection)) {
            set_timeouts(connection);
            serve(connection);
        }
        close(connection);
    }
}

void DisplayServer::serve(int connection)
{
    Request request;
    while (read_all(connection, &request, sizeof request)) {
        if (request.kind == request_input && valid_input_kind(request.a)) {
            screen.inject(event_of(request));
            std::uint32_t done = 1;
            if (!write_all(connection, &done, sizeof done))
                return;
        } else if (request.kind == request_frame) {
            Frame frame = screen.last_frame();
            std::uint32_t size[2]
                = {static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height)};
            if (!write_all(connection, size, sizeof size)
                || !write_all(connection, frame.pixels.data(), frame.pixels.size() * sizeof(std::uint16_t)))
                return;
        } else {
            return;
        }
    }
}

bool send_display_input(const InputEvent& event)
{
    int fd = connect_screen();
    if (fd < 0)
        return false;
    Request request {request_input, static_cast<std::int32_t>(event.kind), 0, 0};
    if (event.is_stylus()) {
        request.b = event.x;
        request.c = event.y;
    } else if (event.kind == InputKind::character) {
        request.b = event.character;
    } else {
        request.b = static_cast<std::int32_t>(event.key);
        request.c = event.repeat ? 1 : 0;
    }
    std::uint32_t done = 0;
    bool ok = write_all(fd, &request, sizeof request) && read_all(fd, &done, sizeof done) && done == 1;
    close(fd);
    if (!ok)
        SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return ok;
}

std::optional<Frame> fetch_presented_frame()
{
    int fd = connect_screen();
    if (fd < 0)
        return std::nullopt;
    Request request {request_frame};
    std::uint32_t size[2] = {};
    std::optional<Frame> result;
    if (write_all(fd, &request, sizeof request) && read_all(fd, size, sizeof size) && size[0] > 0
        && size[1] > 0 && size[0] <= largest_side && size[1] <= largest_side) {
        Frame frame = Frame::black(static_cast<int>(size[0]), static_cast<int>(size[1]));
        if (read_all(fd, frame.pixels.data(), frame.pixels.size() * sizeof(std::uint16_t)))
            result = std::move(frame);
    }
    close(fd);
    return result;
}

} // namespace platform
