#pragma once

// The calling process as a handle, and ending it at once.

#include "platform/types.h"

namespace platform {

// A pseudo-handle that stands for the calling process in every process call.
HANDLE GetCurrentProcess();

// Ends the calling process with the exit code, at once: no destructors or exit handlers run.
// Another process's handle ends that process at once (SIGKILL).
BOOL TerminateProcess(HANDLE process, UINT exit_code);

} // namespace platform
