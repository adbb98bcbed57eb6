#pragma once

// Narrowing of UTF-16 text through the device's ANSI code page. The device ships for en-US,
// whose ANSI code page is Windows-1252, so that is the only code page the host knows.

#include "platform/types.h"

namespace platform {

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_WINDOWS_1252 = 1252;
inline constexpr DWORD WC_COMPOSITECHECK = 0x200;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

UINT GetACP();

// Converts count units (-1: up to and including the terminator) into at most size bytes
// (size 0: only the number of bytes needed is returned). With WC_COMPOSITECHECK a base letter
// followed by a combining accent becomes the one precomposed byte. A unit the code page cannot
// hold takes the default character when one is given; without one the call fails with
// ERROR_NO_UNICODE_TRANSLATION, so callers never receive a silently altered text.
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source, int count, char* destination, int size,
    const char* default_char, BOOL* used_default);

} // namespace platform
