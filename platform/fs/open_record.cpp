#include "platform/fs/open_record.h"

#include "platform/device_root.h"
#include "platform/fs/files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The bytes of a record.
constexpr off_t guard_byte = 0;
constexpr off_t open_byte = 1;
constexpr off_t reader_byte = 2;
constexpr off_t writer_byte = 3;
constexpr off_t refuses_readers_byte = 4;
constexpr off_t refuses_writers_byte = 5;
constexpr off_t byte_count = 6;

bool lock(int fd, short type, off_t start, off_t length, bool wait)
{
    struct flock range { };
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Whether another open file description holds a lock on the byte; this one's own never count.
bool held_by_another(int fd, off_t byte)
{
    struct flock range { };
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

// A record whose last holder removed it while this one waited for its guard is left for a
// new one.
bool still_named(int fd, const fs::path& path)
{
    struct stat open { };
    struct stat named { };
    return fstat(fd, &open) == 0 && open.st_nlink > 0 && ::stat(path.c_str(), &named) == 0
        && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

fs::path record_path(FileIdentity file)
{
    fs::path folder = runtime_dir() / "opens";
    ::mkdir(folder.c_str(), 0700);
    char name[48];
    std::snprintf(name, sizeof name, "%llx-%llx", static_cast<unsigned long long>(file.device),
        static_cast<unsigned long long>(file.inode));
    return folder / name;
}

} // namespace

OpenRecord::OpenRecord(FileIdentity file)
    : path(record_path(file))
{
    for (;;) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        if (!lock(fd, F_WRLCK, guard_byte, 1, true)) {
            int saved = errno;
            ::close(fd);
            fd = -1;
            errno = saved;
            return;
        }
        if (still_named(fd, path)) {
            guarding = true;
            return;
        }
        ::close(fd);
    }
}

OpenRecord::~OpenRecord()
{
    if (fd < 0)
        return;
    if (!guarding)
        lock(fd, F_WRLCK, guard_byte, 1, true);
    lock(fd, F_UNLCK, open_byte, byte_count - open_byte, false);
    // Nobody else holds a byte: the record goes. Whoever opened it meanwhile waits for the guard
    // and then finds it gone.
    if (lock(fd, F_WRLCK, open_byte, byte_count - open_byte, false) && still_named(fd, path))
        ::unlink(path.c_str());
    ::close(fd);
}

bool OpenRecord::conflicts(DWORD access, DWORD share_mode) const
{
    return ((access & GENERIC_READ) && held_by_another(fd, refuses_readers_byte))
        || ((access & GENERIC_WRITE) && held_by_another(fd, refuses_writers_byte))
        || (!(share_mode & FILE_SHARE_READ) && held_by_another(fd, reader_byte))
        || (!(share_mode & FILE_SHARE_WRITE) && held_by_another(fd, writer_byte));
}

bool OpenRecord::held_open() const
{
    return held_by_another(fd, open_byte);
}

void OpenRecord::announce(DWORD access, DWORD share_mode)
{
    lock(fd, F_RDLCK, open_byte, 1, false);
    if (access & GENERIC_READ)
        lock(fd, F_RDLCK, reader_byte, 1, false);
    if (access & GENERIC_WRITE)
        lock(fd, F_RDLCK, writer_byte, 1, false);
    if (!(share_mode & FILE_SHARE_READ))
        lock(fd, F_RDLCK, refuses_readers_byte, 1, false);
    if (!(share_mode & FILE_SHARE_WRITE))
        lock(fd, F_RDLCK, refuses_writers_byte, 1, false);
}

void OpenRecord::settle()
{
    if (guarding && lock(fd, F_UNLCK, guard_byte, 1, false))
        guarding = false;
}

} // namespace platform
