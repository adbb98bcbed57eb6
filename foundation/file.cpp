/*
 * Wraps a Win32 file handle in stream calls that report failure as 0 or false.
 * INVALID_HANDLE_VALUE is the one closed state: a failed open leaves the object in it, and the
 * stream calls test for it before they touch the handle. Reading, writing, skip, seek and tell
 * share the handle's single position, so each starts where the last one left it.
 */
#include "foundation/file.h"

#include "foundation/paths.h"
#include "platform/fs/files.h"
#include "platform/handles.h"

#include <algorithm>
#include <limits>

namespace foundation {

using namespace platform;

namespace {

struct OpenMode {
    DWORD access;
    DWORD creation;
};

OpenMode open_mode(FileMode mode)
{
    switch (mode) {
    case FileMode::read:
        return {GENERIC_READ, OPEN_EXISTING};
    case FileMode::write:
        // CREATE_ALWAYS empties an existing file as it opens, while the OPEN_ALWAYS modes keep its
        // content.
        return {GENERIC_WRITE, CREATE_ALWAYS};
    case FileMode::append:
        return {GENERIC_WRITE, OPEN_ALWAYS};
    case FileMode::read_write:
        break;
    }
    return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS};
}

// ReadFile and WriteFile take 32-bit counts.
DWORD clamp_count(std::size_t n)
{
    // A larger request is cut to 4,294,967,295 bytes, which the caller sees as a short count.
    return static_cast<DWORD>(std::min<std::size_t>(n, std::numeric_limits<DWORD>::max()));
}

} // namespace

File::File(const std::u16string& path, FileMode mode)
{
    OpenMode open = open_mode(mode);
    std::u16string expanded = expand_path(path);
    handle = CreateFile(expanded.c_str(), open.access, FILE_SHARE_READ, nullptr, open.creation,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (mode == FileMode::append && handle != INVALID_HANDLE_VALUE) {
        // The value SetFilePointer returns on failure can also be the low half of a valid
        // position, so the last error decides. It is cleared first because a call that succeeds
        // need not reset it.
        SetLastError(ERROR_SUCCESS);
        SetFilePointer(handle, 0, nullptr, FILE_END);
        if (GetLastError() != ERROR_SUCCESS)
            close();
    }
}

File::~File()
{
    close();
}

void File::close()
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    // Resetting the handle lets close run again, as the destructor does after an explicit close.
    handle = INVALID_HANDLE_VALUE;
}

bool File::is_open() const
{
    return handle != INVALID_HANDLE_VALUE;
}

std::size_t File::read(void* destination, std::size_t n)
{
    if (n == 0 || !is_open())
        return 0;
    DWORD done = 0;
    return ReadFile(handle, destination, clamp_count(n), &done, nullptr) ? done : 0;
}

std::size_t File::write(const void* source, std::size_t n)
{
    if (n == 0 || !is_open())
        return 0;
    DWORD done = 0;
    return WriteFile(handle, source, clamp_count(n), &done, nullptr) ? done : 0;
}

std::size_t File::skip(std::size_t n)
{
    if (n == 0 || !is_open())
        return 0;
    // A move by 0 leaves the position alone and returns it.
    DWORD before = SetFilePointer(handle, 0, nullptr, FILE_CURRENT);
    if (before == INVALID_SET_FILE_POINTER)
        return 0;
    DWORD after = SetFilePointer(handle, static_cast<LONG>(clamp_count(n)), nullptr, FILE_CURRENT);
    if (after == INVALID_SET_FILE_POINTER)
        return 0;
    return after - before;
}

std::size_t File::size() const
{
    if (!is_open())
        return 0;
    DWORD size = GetFileSize(handle, nullptr);
    return size == INVALID_FILE_SIZE ? 0 : size;
}

bool File::seek(std::int64_t position)
{
    // The distance passed on is a signed 32-bit value, so positions past 2,147,483,647 are refused
    // before the cast could change them.
    if (!is_open() || position < 0 || position > std::numeric_limits<LONG>::max())
        return false;
    return SetFilePointer(handle, static_cast<LONG>(position), nullptr, FILE_BEGIN)
        != INVALID_SET_FILE_POINTER;
}

std::size_t File::tell() const
{
    if (!is_open())
        return 0;
    DWORD position = SetFilePointer(handle, 0, nullptr, FILE_CURRENT);
    return position == INVALID_SET_FILE_POINTER ? 0 : position;
}

bool File::flush()
{
    return is_open() && FlushFileBuffers(handle);
}

} // namespace foundation
