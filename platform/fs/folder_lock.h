#pragma once

// An exclusive lock on a folder, held for the object's life. Switching a new database to WAL
// takes a lock that SQLite's busy handler does not wait for, so processes that open the same
// new file at once take turns under the lock of its folder instead of failing with "database
// is locked".

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (fd >= 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) { }
    }
    ~FolderLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd = -1;
};

} // namespace platform
