#pragma once

// Find-file enumeration of a folder, and of the storage cards.

#include "platform/types.h"

#include <string_view>

namespace platform {

inline constexpr DWORD MAX_PATH = 260;

struct WIN32_FIND_DATA {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwOID = 0;
    WCHAR cFileName[MAX_PATH] = {};
};

// The last component of the path is a pattern: '*' matches any run of characters and '?' any
// one, without regard to case ("*.*" matches every name). Entries come sorted by name without
// regard to case; "." and ".." are never listed. No match: ERROR_FILE_NOT_FOUND.
HANDLE FindFirstFile(LPCWSTR pattern, WIN32_FIND_DATA* data);
// Past the last entry: FALSE with ERROR_NO_MORE_FILES.
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE find);

// The storage cards named in the host settings ("storage_cards", a comma-separated list of
// name:size-in-bytes), each a folder at the top of the root, made when missing. No card:
// ERROR_NO_MORE_FILES.
HANDLE FindFirstFlashCard(WIN32_FIND_DATA* data);
BOOL FindNextFlashCard(HANDLE find, WIN32_FIND_DATA* data);

// Whether a name matches a pattern of '*' and '?' without regard to case.
bool matches_pattern(std::u16string_view name, std::u16string_view pattern);

} // namespace platform
