#include "platform/process/current_process.h"

#include "platform/process/process.h"

#include <unistd.h>

namespace platform {

namespace {
// The device's pseudo-handle of the current process; it is never a table handle (those are
// multiples of 4).
HANDLE const current_process = reinterpret_cast<HANDLE>(std::uintptr_t {0x42});
} // namespace

HANDLE GetCurrentProcess()
{
    return current_process;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code)
{
    if (process == current_process)
        _exit(static_cast<int>(exit_code));
    return terminate_other_process(process, exit_code);
}

} // namespace platform
