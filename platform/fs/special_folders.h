#pragma once

// The shell's special folders of the device.

#include "platform/types.h"

namespace platform {

inline constexpr int CSIDL_PROGRAMS = 0x02;
inline constexpr int CSIDL_PERSONAL = 0x05;
inline constexpr int CSIDL_STARTUP = 0x07;
inline constexpr int CSIDL_STARTMENU = 0x0B;
inline constexpr int CSIDL_WINDOWS = 0x24;
inline constexpr int CSIDL_PROGRAM_FILES = 0x26;

// Writes the folder's CE path into a buffer of MAX_PATH units; FALSE for a folder the device
// does not know. With `create` a missing folder is made.
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int csidl, BOOL create);

} // namespace platform
