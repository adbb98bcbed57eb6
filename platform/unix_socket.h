#pragma once

// Unix sockets in the runtime directory: the transport of everything between the processes
// of one root. Every peer must run under our uid.

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// Owns one descriptor.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd(fd)
    {
    }
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept
        : fd(other.release())
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    int release()
    {
        int value = fd;
        fd = -1;
        return value;
    }
    void reset(int value = -1);

private:
    int fd = -1;
};

// Message sockets keep the boundaries of what is sent; stream sockets carry payloads larger
// than one message may be.
enum class SocketKind { seqpacket, stream };

// A socket bound at path (under umask 077) and listening. A stale socket file (nobody
// accepts on it) is replaced; a live one makes the call fail with EADDRINUSE in errno.
UniqueFd listen_unix(SocketKind kind, const std::filesystem::path& path, int backlog);

// Connects to a socket of the kind. send_timeout_ms bounds a connect that waits for room in
// the listener's backlog (0: wait as long as it takes). On failure errno tells why: ENOENT no
// socket, ECONNREFUSED nobody listens, EAGAIN the backlog stayed full, EPERM the listener is
// not ours.
UniqueFd connect_unix(SocketKind kind, const std::filesystem::path& path, int send_timeout_ms);

inline UniqueFd listen_seqpacket(const std::filesystem::path& path, int backlog)
{
    return listen_unix(SocketKind::seqpacket, path, backlog);
}

inline UniqueFd connect_seqpacket(const std::filesystem::path& path, int send_timeout_ms)
{
    return connect_unix(SocketKind::seqpacket, path, send_timeout_ms);
}

// Bounds every later send and receive on the socket, so that a stalled peer cannot hold the
// other end for longer.
void set_io_timeouts(int fd, int timeout_ms);

// Sends or receives exactly size bytes of a stream, going on after signals. False on an
// error, a time-out or a peer that closed.
bool send_exact(int fd, const void* data, std::size_t size);
bool receive_exact(int fd, void* data, std::size_t size);

// Whether the process at the other end runs under our uid.
bool peer_is_same_user(int fd);

// A file name for a name given by a program: hex of its UTF-16 units (a hash for long names),
// so that no name can reach outside the directory.
std::string safe_file_name(std::string_view prefix, std::u16string_view name, std::string_view suffix);

} // namespace platform
