/*
 * Opens listening and connecting Unix domain sockets on file system paths and moves exact byte
 * counts over streams. Both ways in start at socket_for, which fills the address and creates the
 * descriptor, and both hand back an invalid UniqueFd on failure. Listening depends on connecting:
 * when the path is taken, a probe connection decides whether the old file may be replaced.
 * connect_unix hands out a connection only after the peer's uid has matched ours, while
 * listen_unix makes no such check on those who connect later.
 */
#include "platform/unix_socket.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

bool make_address(const std::filesystem::path& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The equal case is refused too, because the copy below includes the terminator: a 108-byte
    // sun_path holds a path of at most 107 bytes.
    if (text.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return true;
}

// A fresh socket for the path, or an invalid one when the path cannot be a socket address.
UniqueFd socket_for(SocketKind kind, const std::filesystem::path& path, sockaddr_un& address)
{
    if (!make_address(path, address))
        return {};
    int type = kind == SocketKind::stream ? SOCK_STREAM : SOCK_SEQPACKET;
    return UniqueFd(socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
}

bool try_bind(int fd, const sockaddr_un& address)
{
    // Sockets, like everything in the runtime directory, are for our uid only.
    mode_t old = umask(077);
    int result = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // The umask belongs to the whole process, so it is put back as soon as bind has created the
    // file. umask cannot fail, so bind's errno survives for the caller.
    umask(old);
    return result == 0;
}

bool is_stale(SocketKind kind, const std::filesystem::path& path)
{
    UniqueFd probe = connect_unix(kind, path, 0);
    // Only a refused connection shows that the file has no listener; any other error leaves the
    // file alone. A live listener sees this probe as a connection that closes at once.
    return !probe.valid() && errno == ECONNREFUSED;
}

// Repeats one send or receive until the whole size has gone through.
template<typename Pointer, typename Step> bool repeat_until_through(Pointer p, std::size_t size, Step step)
{
    while (size > 0) {
        ssize_t n = step(p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero from recv is a closed peer, and a time-out arrives as -1. The bytes already moved
        // are not reported, so the caller cannot resume the stream.
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

void UniqueFd::reset(int value)
{
    if (fd >= 0)
        close(fd);
    fd = value;
}

UniqueFd listen_unix(SocketKind kind, const std::filesystem::path& path, int backlog)
{
    sockaddr_un address;
    UniqueFd fd = socket_for(kind, path, address);
    if (!fd.valid())
        return {};
    if (!try_bind(fd.get(), address)) {
        if (errno != EADDRINUSE || !is_stale(kind, path)) {
            // The probe has left its own errno behind, so the code the caller expects is set
            // again.
            errno = EADDRINUSE;
            return {};
        }
        // bind refuses a path that exists, even a dead socket's, so the file has to go before the
        // second try.
        unlink(path.c_str());
        if (!try_bind(fd.get(), address))
            return {};
    }
    if (listen(fd.get(), backlog) != 0)
        return {};
    return fd;
}

UniqueFd connect_unix(SocketKind kind, const std::filesystem::path& path, int send_timeout_ms)
{
    sockaddr_un address;
    UniqueFd fd = socket_for(kind, path, address);
    if (!fd.valid())
        return {};
    if (send_timeout_ms > 0) {
        // For example, 1500 ms becomes 1 s and 500000 us. The limit stays on the socket for later
        // sends.
        timeval timeout {send_timeout_ms / 1000, (send_timeout_ms % 1000) * 1000};
        setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    }
    while (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR)
            continue;
        // A connect that times out can report EINPROGRESS; callers get the single value EAGAIN.
        int error = errno == EINPROGRESS ? EAGAIN : errno;
        errno = error;
        return {};
    }
    if (!peer_is_same_user(fd.get())) {
        errno = EPERM;
        return {};
    }
    return fd;
}

void set_io_timeouts(int fd, int timeout_ms)
{
    // A timeout of 0 gives a zero timeval, which means no limit.
    timeval timeout {timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool send_exact(int fd, const void* data, std::size_t size)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // could end the process.
    return repeat_until_through(static_cast<const char*>(data), size,
        [fd](const char* p, std::size_t n) { return send(fd, p, n, MSG_NOSIGNAL); });
}

bool receive_exact(int fd, void* data, std::size_t size)
{
    return repeat_until_through(
        static_cast<char*>(data), size, [fd](char* p, std::size_t n) { return recv(fd, p, n, 0); });
}

bool peer_is_same_user(int fd)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

std::string safe_file_name(std::string_view prefix, std::u16string_view name, std::string_view suffix)
{
    static const char digits[] = "0123456789abcdef";
    std::string result(prefix);
    // Writes bits / 4 digits, highest first and with leading zeros: 0x41 in 16 bits gives "0041".
    // The fixed width keeps spelled-out names distinct.
    auto put = [&](std::uint64_t value, int bits) {
        for (int shift = bits - 4; shift >= 0; shift -= 4)
            result += digits[(value >> shift) & 0xF];
    };
    // Socket paths are short: long names are hashed rather than spelled out.
    if (name.size() <= 16) {
        for (char16_t unit : name)
            put(unit, 16);
    } else {
        std::uint64_t hash = 14695981039346656037ull;
        for (char16_t unit : name) {
            hash ^= unit;
            hash *= 1099511628211ull;
        }
        // "h" is no hex digit, so with the same prefix and suffix a hashed name cannot equal a
        // spelled-out one. Two long names with the same hash do share a file name.
        result += "h";
        put(hash, 64);
    }
    result += suffix;
    return result;
}

} // namespace platform
