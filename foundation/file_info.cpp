/*
 * Takes a FileInfo's fields from a single directory search on its path; nothing refreshes them
 * later.
 */
#include "foundation/file_info.h"

#include "foundation/paths.h"
#include "platform/fs/file_time.h"
#include "platform/fs/find_file.h"

namespace foundation {

using namespace platform;

namespace {

DateTime local_time_of(const FILETIME& time)
{
    FILETIME local;
    return FileTimeToLocalFileTime(&time, &local) ? DateTime::from_filetime(local) : DateTime();
}

} // namespace

FileInfo::FileInfo(const std::u16string& path)
    : path(path)
{
    std::u16string expanded;
    // FindFirstFile fails on a name that ends in a backslash, so that is taken off first.
    expand_path_macros(expanded, strip_trailing_slash(path));
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(expanded.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        attributes = data.dwFileAttributes;
        // High half 1 and low half 5 give 4294967301; without the cast, the 32-bit shift would be
        // undefined.
        size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        creation_time = local_time_of(data.ftCreationTime);
        last_write_time = local_time_of(data.ftLastWriteTime);
        FindClose(find);
    }
    last_error = GetLastError();
}

} // namespace foundation
