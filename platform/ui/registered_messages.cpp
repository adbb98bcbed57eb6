#include "platform/ui/registered_messages.h"

#include "platform/device_root.h"
#include "platform/never_destroyed.h"
#include "platform/unix_socket.h"
#include "platform/utf16.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The numbers this process has learnt, for the root it learnt them on: a registered name
// keeps its number for the life of the root, so nothing here goes stale.
struct Known {
    std::mutex lock;
    std::uint64_t root_generation = 0;
    std::map<std::u16string, UINT> numbers;
};

Known& known()
{
    static NeverDestroyed<Known> instance;
    return *instance;
}

// One name a line, as the hex digits of its UTF-8 bytes: a name may hold any character,
// line breaks included, and must still take exactly one line.
std::string encode(const std::u16string& name)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string line;
    for (const unsigned char byte : utf16_to_utf8(name)) {
        line += digits[byte >> 4];
        line += digits[byte & 0xF];
    }
    return line;
}

bool read_all(int fd, std::string& text)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool append(int fd, const std::string& line)
{
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t wrote = write(fd, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The name's place in the root's list, added at its end when it is new; -1 on failure.
long long place_in_list(const std::string& line)
{
    UniqueFd fd(open((host_dir() / "window_messages").c_str(),
        O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return -1;
    while (flock(fd.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return -1;
    std::string text;
    if (!read_all(fd.get(), text))
        return -1;
    long long index = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, line) == 0)
            return index;
        ++index;
        start = end + 1;
    }
    if (first_registered_message + index > last_registered_message)
        return -2;
    return append(fd.get(), line + '\n') ? index : -1;
}

} // namespace

UINT RegisterWindowMessage(LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string folded = fold_case(std::u16string_view(name));
    auto& k = known();
    std::lock_guard guard(k.lock);
    const std::uint64_t root_generation = device_root_generation();
    if (root_generation != k.root_generation) {
        k.numbers.clear();
        k.root_generation = root_generation;
    }
    if (auto found = k.numbers.find(folded); found != k.numbers.end())
        return found->second;
    const long long index = place_in_list(encode(folded));
    if (index < 0) {
        SetLastError(index == -2 ? ERROR_NOT_ENOUGH_MEMORY : ERROR_GEN_FAILURE);
        return 0;
    }
    const UINT number = first_registered_message + static_cast<UINT>(index);
    k.numbers.emplace(folded, number);
    return number;
}

} // namespace platform
