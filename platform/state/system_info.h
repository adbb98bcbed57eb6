#pragma once

// What the device reports about itself: memory, the OS version and the maker's texts. All of
// it comes from the host settings of the root (the screen's size, density and orientation are
// read in one place, platform/display/screen_geometry.h):
//   memory_total_kb, memory_free_kb  physical memory (the host machine's by default; a
//                                 total of 0 or less, or none at all, is 64 MB). The query
//                                 leaves the record as it was while the failure switch
//                                 "GlobalMemoryStatus" is on.
//   os_major, os_minor, os_build, os_platform, os_service  (5, 2, 1235, 3, "")
//   oem_name                      ("Corvane Host Phone")
//   platform_type                 ("PocketPC"); the query fails while the failure switch
//                                 "SPI_GETPLATFORMTYPE" is on.

#include "platform/types.h"

namespace platform {

struct MEMORYSTATUS {
    DWORD dwLength = sizeof(MEMORYSTATUS);
    DWORD dwMemoryLoad = 0;
    DWORD dwTotalPhys = 0;
    DWORD dwAvailPhys = 0;
    DWORD dwTotalPageFile = 0;
    DWORD dwAvailPageFile = 0;
    DWORD dwTotalVirtual = 0;
    DWORD dwAvailVirtual = 0;
};
static_assert(sizeof(MEMORYSTATUS) == 32);

// Byte counts beyond 32 bits read as the largest DWORD.
void GlobalMemoryStatus(MEMORYSTATUS* status);

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    WCHAR szCSDVersion[128] = {};
};
static_assert(sizeof(OSVERSIONINFO) == 276);

inline constexpr DWORD VER_PLATFORM_WIN32_CE = 3;

// Fails with ERROR_INVALID_PARAMETER unless the size field is set.
BOOL GetVersionEx(OSVERSIONINFO* info);

inline constexpr UINT SPI_GETPLATFORMTYPE = 257;
inline constexpr UINT SPI_GETOEMINFO = 258;

// The two text queries: size is the buffer's size in bytes; the text is cut to fit, with its
// terminator. Other actions fail with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfo(UINT action, UINT size, void* buffer, UINT flags);

} // namespace platform
