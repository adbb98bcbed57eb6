#pragma once

// Whether another process still runs. Files and sockets in the runtime directory name their
// processes by id; these tell a live one from one that ended and left them behind.

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace platform {

// A pid of 0 or less names no process (kill would signal a whole group). A process we may not
// signal (EPERM) still runs.
bool process_alive(pid_t pid);

// The start time of the running process of that id (clock ticks after boot), which tells it
// from a later process given the same id; none when no process has the id or it has ended and
// only waits to be reaped.
std::optional<std::uint64_t> running_process_start(pid_t pid);

// A descriptor that becomes readable when the process ends (a pidfd); -1 when none can be had.
int process_end_descriptor(pid_t pid);

} // namespace platform
