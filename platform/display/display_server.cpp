/*
 * Carries input, frames and frame counts between a running program's screen and another process,
 * with both ends of the exchange in one place. A client function connects, sends one fixed-size
 * Request as raw bytes and reads an answer whose length follows from the request kind. On the
 * serving side, SocketServer hands the request bytes to serve, which calls the Screen and sends
 * the answer back. Answers carry no error code, so a client learns of a refusal when its read
 * fails. Changes to the Request layout or to an answer must be made on both sides together.
 */
#include "platform/display/display_server.h"

#include "platform/device_root.h"
#include "platform/display/screen.h"

#include <cstring>

namespace platform {

namespace {

enum : std::uint32_t { request_input = 1, request_frame = 2, request_count = 3 };

// Crosses the socket as it lies in memory: four 4-byte fields, 16 bytes without padding. For
// input, a holds the InputKind, while b and c hold x and y, or the character, or the key and its
// repeat flag. The other two requests leave a, b and c at 0.
struct Request {
    std::uint32_t kind = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

// A frame larger than any screen the host makes is refused rather than allocated.
constexpr std::uint32_t largest_side = 8192;

// A client has this long for each request and its answer, however it trickles them.
constexpr int io_timeout_ms = 2000;

// The device tool opens one connection per command; a few more allow for scripts that run
// several at once.
constexpr std::size_t most_connections = 16;

std::filesystem::path socket_path()
{
    return runtime_dir() / "display";
}

// Relies on the order of InputKind: stylus_down is 0 and power_key is 9, so 0 to 9 pass. A kind
// added after power_key would be refused until the upper bound moves.
bool valid_input_kind(std::int32_t kind)
{
    return kind >= static_cast<std::int32_t>(InputKind::stylus_down)
        && kind <= static_cast<std::int32_t>(InputKind::power_key);
}

// Reverses the packing in send_display_input, so the branches of the two must stay alike. The kind
// must already have passed valid_input_kind, since the cast checks nothing.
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
    // The constructor is private, so std::make_unique cannot be used here.
    std::unique_ptr<DisplayServer> server(new DisplayServer(screen));
    ServeLimits limits;
    limits.kind = SocketKind::stream;
    // serve copies this many bytes without looking at the span's length, so the limit and the
    // struct must agree.
    limits.request_bytes = sizeof(Request);
    limits.max_connections = most_connections;
    limits.request_time = std::chrono::milliseconds(io_timeout_ms);
    // The handler keeps a plain pointer to the server. It stays valid when the unique_ptr is
    // returned, because the object itself does not move.
    server->socket = SocketServer::start(std::move(path), std::move(listener), limits,
        [target = server.get()](const std::shared_ptr<ServedConnection>& connection,
            std::span<const char> request) { return target->serve(*connection, request); });
    if (!server->socket)
        return nullptr;
    return server;
}

DisplayServer::DisplayServer(Screen& screen)
    : screen(screen)
{
}

// Members are destroyed in reverse order, so the socket server goes first. The Screen is only
// referred to and must outlive this object.
DisplayServer::~DisplayServer() = default;

Served DisplayServer::serve(ServedConnection& connection, std::span<const char> bytes)
{
    Request request;
    // Copied rather than cast, because a span of char promises no alignment for the integers.
    std::memcpy(&request, bytes.data(), sizeof request);
    if (request.kind == request_input && valid_input_kind(request.a)) {
        screen.inject(event_of(request));
        // Sent after inject has returned; the client takes exactly this value as success.
        std::uint32_t done = 1;
        connection.send(&done, sizeof done);
        return Served::answered;
    }
    if (request.kind == request_frame) {
        Frame frame = screen.last_frame();
        // The size goes first so that the client can allocate: a 240 x 320 frame is 8 bytes of
        // size, then 153600 bytes of pixels. An empty frame sends 0 x 0, which the client reads as
        // no frame.
        std::uint32_t size[2]
            = {static_cast<std::uint32_t>(frame.width), static_cast<std::uint32_t>(frame.height)};
        connection.send(size, sizeof size);
        connection.send(frame.pixels.data(), frame.pixels.size() * sizeof(std::uint16_t));
        return Served::answered;
    }
    if (request.kind == request_count) {
        const std::uint64_t count = screen.presented_count();
        connection.send(&count, sizeof count);
        return Served::answered;
    }
    return Served::close;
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
    // The chain stops at the first failure, so no answer is awaited for a request that was not
    // sent.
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
    // The sides are checked before anything is allocated; at 8192 x 8192 the pixels take 128 MiB.
    if (send_exact(fd.get(), &request, sizeof request) && receive_exact(fd.get(), size, sizeof size)
        && size[0] > 0 && size[1] > 0 && size[0] <= largest_side && size[1] <= largest_side) {
        Frame frame = Frame::black(static_cast<int>(size[0]), static_cast<int>(size[1]));
        // Filled in place, and handed over only when complete: a connection that ends halfway
        // gives no frame.
        if (receive_exact(fd.get(), frame.pixels.data(), frame.pixels.size() * sizeof(std::uint16_t)))
            result = std::move(frame);
    }
    return result;
}

std::optional<std::uint64_t> fetch_presented_count()
{
    UniqueFd fd = connect_screen();
    if (!fd.valid())
        return std::nullopt;
    Request request {request_count};
    std::uint64_t count = 0;
    if (!send_exact(fd.get(), &request, sizeof request) || !receive_exact(fd.get(), &count, sizeof count))
        return std::nullopt;
    return count;
}

} // namespace platform
