#include "platform/process/modules.h"

namespace platform {

// The table of simulated modules is still empty, so every lookup fails as it does on a device
// without the module.

HMODULE LoadLibrary(LPCWSTR)
{
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE, LPCWSTR)
{
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE)
{
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

} // namespace platform
