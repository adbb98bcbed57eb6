#pragma once

// Files of the device: handles through the kernel handle table, and the calls on paths.
// Results and failures are the device's: a handle or INVALID_HANDLE_VALUE, a BOOL, the last
// error of the calling thread.

#include "platform/types.h"

namespace platform {

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// Opens or creates a file. Sharing follows the device: an open conflicts with every open of
// the same file, in any process of the root, whose share mode does not allow its access, or
// whose access its own share mode does not allow (ERROR_SHARING_VIOLATION); the opens of a
// process that ended no longer count. The last component is never followed as a link.
HANDLE CreateFile(LPCWSTR path, DWORD access, DWORD share_mode, void* security, DWORD creation, DWORD flags,
    HANDLE template_file);

// A short read at the end of the file succeeds with fewer bytes; at the end, with 0.
BOOL ReadFile(HANDLE file, void* buffer, DWORD to_read, DWORD* read, void* overlapped);
// A write that stops early (a full volume) fails and reports the bytes it did write.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD to_write, DWORD* written, void* overlapped);
// The new position's low 32 bits (the high ones in *distance_high when given); moving past
// the end is allowed. Success leaves the last error as it was.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distance_high, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* size_high);
// Fails with ERROR_ACCESS_DENIED on a handle without write access.
BOOL FlushFileBuffers(HANDLE file);

// Fails with ERROR_SHARING_VIOLATION while any process has the file open.
BOOL DeleteFile(LPCWSTR path);
// Fails with ERROR_ALREADY_EXISTS when the target exists.
BOOL MoveFile(LPCWSTR from, LPCWSTR to);
// With MOVEFILE_REPLACE_EXISTING an existing target is replaced in one step; a target that
// any process has open is not (ERROR_ACCESS_DENIED), and an open source is not moved
// (ERROR_SHARING_VIOLATION). With MOVEFILE_WRITE_THROUGH the call returns once the move is on
// storage, and a move that cannot be put there is undone and fails.
BOOL MoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags);
BOOL CreateDirectory(LPCWSTR path, void* security);
BOOL RemoveDirectory(LPCWSTR path);

DWORD GetFileAttributes(LPCWSTR path);

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
};

BOOL GetFileAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, void* information);

} // namespace platform
