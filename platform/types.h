/*
 * Gives the platform code its integer types, opaque handles, small plain structs and error
 * numbers. DWORD, LONG and WORD keep their 32 and 16 bits on 64-bit hosts too, while WPARAM,
 * LPARAM and LRESULT are as wide as a pointer, so a message can carry one. WCHAR is a 16-bit unit
 * whatever the size of the host's wchar_t.
 */
#pragma once

// The platform's basic types and error codes, under the names the system code uses for them.

#include <cstdint>

namespace platform {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using BOOL = int;
using WCHAR = char16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LANGID = WORD;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;

// Kernel objects (files, processes, mutexes, queues, find handles) share one handle space.
struct HandleTag;
using HANDLE = HandleTag*;
// All bits set, which is not null, so a test against nullptr does not catch it. It is const and
// not constexpr because a reinterpret_cast cannot appear in a constant expression.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t {0});

// User objects, each its own space.
struct HwndTag;
using HWND = HwndTag*;
struct HdcTag;
using HDC = HdcTag*;
// HFONT, HBITMAP and HBRUSH are all this one pointer type, so the compiler accepts one where
// another is meant. It does reject an HDC or HWND there, since their tags differ.
struct HgdiobjTag;
using HGDIOBJ = HgdiobjTag*;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HBRUSH = HGDIOBJ;
struct HiconTag;
using HICON = HiconTag*;
struct HinstanceTag;
using HINSTANCE = HinstanceTag*;
using HMODULE = HINSTANCE;
struct HkeyTag;
using HKEY = HkeyTag*;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// 100-nanosecond units since 1 January 1601: low 32 bits, then high 32 bits.
struct FILETIME {
    // Widen the high half to 64 bits before shifting it: high 1 and low 5 make 4294967301.
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// Right and bottom lie just outside the area: left 2 and right 5 cover columns 2, 3 and 4.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// The list is not in numeric order, so search it for a value before adding one.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_OUTOFMEMORY = 14;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
inline constexpr DWORD ERROR_BAD_PATHNAME = 161;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_TIMEOUT = 1460;
inline constexpr DWORD ERROR_PIPE_NOT_CONNECTED = 233;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;

// The last error of the calling thread, as every platform call leaves it.
DWORD GetLastError();
void SetLastError(DWORD error);

} // namespace platform
