#pragma once

// Modules of the device, looked up by name. Nothing is ever loaded from a file in the root:
// the modules are simulated, built into the host.

#include "platform/types.h"

namespace platform {

using FARPROC = void (*)();

// Null with ERROR_MOD_NOT_FOUND for a module the host does not simulate.
HMODULE LoadLibrary(LPCWSTR name);
// Null with ERROR_PROC_NOT_FOUND for a name the module does not export.
FARPROC GetProcAddress(HMODULE module, LPCWSTR name);
BOOL FreeLibrary(HMODULE module);

} // namespace platform
