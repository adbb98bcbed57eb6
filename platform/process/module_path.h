#pragma once

// Which of the system's programs this process is, as the device names it.

#include "platform/types.h"

#include <string>

namespace platform {

// The program's file name in the install folder: "Wakeward.exe" when the Linux binary's name
// is wakeward, "Corvane.exe" for every other binary (tests included). CORVANE_PROGRAM names
// it for a child process; set_program_file_name for this one.
std::u16string program_file_name();
void set_program_file_name(std::u16string name);

// For no module: the program's CE path, \Program Files\Corvane\<program file name>. Copies at
// most size - 1 units and a terminator; returns the units copied, or size with
// ERROR_INSUFFICIENT_BUFFER when the path was cut. A process handle gives that process's
// program; any other module: 0 with ERROR_MOD_NOT_FOUND.
DWORD GetModuleFileName(HMODULE module, LPWSTR file_name, DWORD size);

} // namespace platform
