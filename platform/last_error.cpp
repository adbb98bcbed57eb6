/*
 * Keeps the last error per thread; reading it does not clear it.
 */
#include "platform/types.h"

namespace platform {

namespace {
thread_local DWORD last_error = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return last_error;
}

void SetLastError(DWORD error)
{
    last_error = error;
}

} // namespace platform
