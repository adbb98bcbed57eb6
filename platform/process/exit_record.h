#pragma once

// The exit code TerminateProcess ended a process with (internal to process). The host ends it
// by a signal, which leaves no code of its own; the code asked for is kept beside the process
// records of the runtime directory, so that whoever reaps the process or asks after it, in
// any process of the root, reads that code.

#include "platform/types.h"

#include <optional>
#include <sys/types.h>

namespace platform {

bool record_exit_code(pid_t pid, DWORD code);
std::optional<DWORD> recorded_exit_code(pid_t pid);
// For a process that was reaped, or a new one that took the number of an old one.
void forget_exit_code(pid_t pid);

} // namespace platform
