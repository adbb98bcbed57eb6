#pragma once

// Processes: starting the device's programs, waiting on them, ending them.
//
// CreateProcess maps the CE path it is given to what runs on the host, in this order:
//  1. the system's own programs (Corvane.exe, Wakeward.exe in the install folder): the real
//     binaries, on this device root;
//  2. a shortcut (.lnk): its target, with the shortcut's parameters before the caller's;
//  3. a stand-in program: an .exe whose file is a stand-in description, run by the host's
//     standin program (a window of the described class and title);
//  4. a document: the program its extension is associated with, given the document's path.
// Anything else fails as on the device: ERROR_PATH_NOT_FOUND for a missing folder,
// ERROR_FILE_NOT_FOUND, or ERROR_NO_ASSOCIATION.
// Nothing passes through a shell: the parameters reach the program as one argument. Every
// launch is written to the launch journal.

#include "platform/types.h"

#include <string>

namespace platform {

inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001F0FFF;
inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD SYNCHRONIZE = 0x00100000;

struct PROCESS_INFORMATION {
    HANDLE hProcess = nullptr;
    HANDLE hThread = nullptr; // the main thread: signalled with the process
    DWORD dwProcessId = 0;
    DWORD dwThreadId = 0;
};

struct STARTUPINFO;
struct SECURITY_ATTRIBUTES;

// The command line is the parameters only, as on the device.
BOOL CreateProcess(LPCWSTR application, LPCWSTR command_line, SECURITY_ATTRIBUTES* process_attributes,
    SECURITY_ATTRIBUTES* thread_attributes, BOOL inherit_handles, DWORD creation_flags, void* environment,
    LPCWSTR current_directory, STARTUPINFO* startup, PROCESS_INFORMATION* information);

// A handle to a live process, or null with ERROR_INVALID_PARAMETER (also while the switch
// "OpenProcess" is on).
HANDLE OpenProcess(DWORD access, BOOL inherit, DWORD process_id);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code);
DWORD GetProcessId(HANDLE process);

// Ends another process at once (SIGKILL) with the exit code asked for; the current process is
// ended by TerminateProcess.
BOOL terminate_other_process(HANDLE process, UINT exit_code);

// The CE path of the program a process handle stands for, or empty when the handle is not one.
std::u16string process_program_path(HANDLE process);

} // namespace platform
