#include "platform/base/whole_file.h"

#include "platform/fail_switch.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path folder_of(const fs::path& path)
{
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool sync_folders(const fs::path& from, const fs::path& to)
{
    const fs::path to_folder = folder_of(to);
    const fs::path from_folder = folder_of(from);
    return sync_folder(to_folder) && (from_folder == to_folder || sync_folder(from_folder));
}

} // namespace

bool sync_file_data(int fd)
{
    if (should_fail("fsync")) {
        errno = EIO;
        return false;
    }
    return ::fsync(fd) == 0;
}

bool sync_folder(const fs::path& folder)
{
    if (should_fail("fsync.folder")) {
        errno = EIO;
        return false;
    }
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

bool replace_durably(const fs::path& from, const fs::path& to)
{
    struct stat source { };
    struct stat target { };
    if (::lstat(from.c_str(), &source) != 0)
        return false;
    const bool replaces = ::lstat(to.c_str(), &target) == 0;
    if (replaces && S_ISDIR(target.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // Exchanging the two names keeps the old file under the new one's name until the folder
    // is synced, so that a failing sync can put it back. Two names of one file are renamed
    // as rename does it: both stay.
    bool exchanged = replaces && !same_file(source, target)
        && ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
    if (!exchanged && ::rename(from.c_str(), to.c_str()) != 0)
        return false;
    if (sync_folders(from, to)) {
        if (exchanged)
            ::unlink(from.c_str());
        return true;
    }
    int saved = errno;
    if (exchanged)
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
    else if (!replaces)
        ::rename(to.c_str(), from.c_str());
    errno = saved;
    return false;
}

bool write_whole_file(const fs::path& path, std::string_view bytes, mode_t mode, Sync sync)
{
    // One name per process and call, so two threads or processes never write into one file.
    static std::atomic<unsigned> serial {0};
    fs::path temp = path;
    temp += ".new." + std::to_string(getpid()) + "." + std::to_string(++serial);
    // O_EXCL: a file or link already there is never written through.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    bool written = write_all(fd, bytes) && (sync == Sync::none || sync_file_data(fd));
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) {
        if (sync == Sync::none ? ::rename(temp.c_str(), path.c_str()) == 0 : replace_durably(temp, path))
            return true;
        error = errno;
    }
    ::unlink(temp.c_str());
    errno = error;
    return false;
}

} // namespace platform
