/*
 * Holds an exclusive file lock for the object's lifetime and brackets the change with begin_change
 * and end_change on the shared counter.
 */
#include "platform/counted_change.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>

namespace platform {

namespace fs = std::filesystem;

CountedChange::CountedChange(const fs::path& dir, std::string_view name)
    : lock_fd(
        open((dir / (std::string(name) + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    , generation(counter_file(dir, name))
{
    // A signal can interrupt the wait, so it is taken up again.
    if (lock_fd.valid())
        while (flock(lock_fd.get(), LOCK_EX) != 0 && errno == EINTR) { }
    generation.begin_change();
}

CountedChange::~CountedChange()
{
    // Ended before the unlock, so the next lock holder begins its count after this one.
    generation.end_change();
    if (lock_fd.valid())
        flock(lock_fd.get(), LOCK_UN);
}

fs::path CountedChange::counter_file(const fs::path& dir, std::string_view name)
{
    return dir / (std::string(name) + ".generation");
}

} // namespace platform
