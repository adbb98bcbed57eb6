#include "platform/display/display_server.h"

#include "platform/device_root.h"
#include "platform/display/screen.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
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

std::filesystem::path socket_path()
{
    return runtime_dir() / "display";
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

// Connects to the screen's socket; invalid with the last error set when no program serves it.
UniqueFd connect_screen()
{
    UniqueFd fd = connect_unix(SocketKind::stream, socket_path(), io_timeout_ms);
    if (!fd.valid()) {
        SetLastError(ERROR_PIPE_NOT_CONNECTED);
        return fd;
    }
    set_io_timeouts(fd.get(), io_timeout_ms);
    return fd;
}

} // namespace

std::unique_ptr<DisplayServer> DisplayServer::start(Screen& screen)
{
    std::filesystem::path path = socket_path();
    UniqueFd listener = listen_unix(SocketKind::stream, path, 8);
    if (!listener.valid())
        return nullptr;
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0)
        return nullptr;
    return std::unique_ptr<DisplayServer>(new DisplayServer(
        screen, std::move(path), std::move(listener), UniqueFd(wake[0]), UniqueFd(wake[1])));
}

DisplayServer::DisplayServer(
    Screen& screen, std::filesystem::path path, UniqueFd listener, UniqueFd wake_read, UniqueFd wake_write)
    : screen(screen)
    , path(std::move(path))
    , listener(std::move(listener))
    , wake_read(std::move(wake_read))
    , wake_write(std::move(wake_write))
    , thread([this] { run(); })
{
}

DisplayServer::~DisplayServer()
{
    char stop = 0;
    [[maybe_unused]] auto written = write(wake_write.get(), &stop, 1);
    thread.join();
    unlink(path.c_str());
}

void DisplayServer::run()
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
        if (connection.valid() && peer_is_same_user(connection.get())) {
            set_io_timeouts(connection.get(), io_timeout_ms);
            serve(connection.get());
        }
    }
}

void DisplayServer::serve(int connection)
{
    Request request;
    while (receive_exact(connection, &request, sizeof request)) {
        if (request.kind == request_input && valid_input_kind(request.a)) {
            screen.inject(event_of(request));
            std::uint32_t done = 1;
            if (!send_exact(connection, &done, sizeof done))
                return;
        } else if (request.kind == request_frame) {
            Frame frame = screen.last_frame();
            std::uint32_t size[2]
                = {static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height)};
            if (!send_exact(connection, size, sizeof size)
                || !send_exact(connection, frame.pixels.data(), frame.pixels.size() * sizeof(std::uint16_t)))
                return;
        } else {
            return;
        }
    }
}

bool send_display_input(const InputEvent& event)
{
    UniqueFd fd = connect_screen();
    if (!fd.valid())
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
    bool ok = send_exact(fd.get(), &request, sizeof request) && receive_exact(fd.get(), &done, sizeof done)
        && done == 1;
    if (!ok)
        SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return ok;
}

std::optional<Frame> fetch_presented_frame()
{
    UniqueFd fd = connect_screen();
    if (!fd.valid())
        return std::nullopt;
    Request request {request_frame};
    std::uint32_t size[2] = {};
    std::optional<Frame> result;
    if (send_exact(fd.get(), &request, sizeof request) && receive_exact(fd.get(), size, sizeof size)
        && size[0] > 0 && size[1] > 0 && size[0] <= largest_side && size[1] <= largest_side) {
        Frame frame = Frame::black(static_cast<int>(size[0]), static_cast<int>(size[1]));
        if (receive_exact(fd.get(), frame.pixels.data(), frame.pixels.size() * sizeof(std::uint16_t)))
            result = std::move(frame);
    }
    return result;
}

} // namespace platform
