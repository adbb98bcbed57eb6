/*
 * Translates the host's file status and errno values into the device's attributes, times and error
 * codes. host_file_stat fills its whole record from a single statx call, passing each time through
 * to_filetime. error_from_errno is a separate lookup, and neither function sets the last error.
 */
#include "platform/fs/host_stat.h"

#include "platform/fs/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Seconds between 1 January 1601 and 1 January 1970.
constexpr long long epoch_difference = 11644473600LL;

// Counts 100-nanosecond units from 1601 and splits them into low and high halves. Unix time 0 with
// 250 nanoseconds becomes 116444736000000002, as the remainder below 100 is dropped.
FILETIME to_filetime(long long seconds, long long nanoseconds)
{
    unsigned long long units = static_cast<unsigned long long>(seconds + epoch_difference) * 10000000ULL
        + static_cast<unsigned long long>(nanoseconds / 100);
    return {static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
}

} // namespace

std::optional<HostFileStat> host_file_stat(const std::filesystem::path& path)
{
    struct statx info { };
    // Flags of 0 follow links, so a dangling link gives no result.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return std::nullopt;
    HostFileStat out;
    bool directory = S_ISDIR(info.stx_mode);
    out.attributes = directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Only the owner's write bit counts, not whether this process could write.
    if ((info.stx_mode & S_IWUSR) == 0)
        out.attributes |= FILE_ATTRIBUTE_READONLY;
    out.size = directory ? 0 : info.stx_size;
    out.last_write = to_filetime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    out.last_access = to_filetime(info.stx_atime.tv_sec, info.stx_atime.tv_nsec);
    // Not every file system records a birth time; the mask tells whether one was returned, and the
    // last write time is used otherwise.
    out.creation = (info.stx_mask & STATX_BTIME) ? to_filetime(info.stx_btime.tv_sec, info.stx_btime.tv_nsec)
                                                 : out.last_write;
    return out;
}

DWORD error_from_errno(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case EBADF:
    case EACCES:
    case EPERM:
    case ELOOP:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace platform
