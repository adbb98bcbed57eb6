#pragma once

// Modules of the device, looked up by name. Nothing is ever loaded from a file in the root:
// the modules are simulated, built into the host. The table knows aygshell, coredll, phone,
// bthutil, outres and gx; the host layers that stand in for them register their entry points.
// A module is missing, as on a phone without it, while the host setting "module.<name>" is
// "off" (e.g. module.aygshell=off), and one of its entry points is missing while
// "module.<name>.<function>" is "off" (e.g. module.phone.PhoneMakeCall=off). A ".cpl" name goes
// to the control-panel loader (platform/process/control_panel.h).

#include "platform/types.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

using FARPROC = void (*)();
// A module's entry points by name.
using ModuleExports = std::map<std::u16string, FARPROC, std::less<>>;

// The name may carry a folder and the ".dll" extension; case does not matter. Null with
// ERROR_MOD_NOT_FOUND for a module the host does not simulate or that is switched off.
HMODULE LoadLibrary(LPCWSTR name);
// Null with ERROR_PROC_NOT_FOUND for a name the module does not export.
FARPROC GetProcAddress(HMODULE module, LPCWSTR name);
BOOL FreeLibrary(HMODULE module);

// A null name gives the program's own module, which holds its resources; a name gives the
// simulated module as LoadLibrary would, without loading it.
HMODULE GetModuleHandle(LPCWSTR name);

// Whose resources a module handle holds: the program's (null or GetModuleHandle(NULL)), a
// simulated module's ("outres", ...), or none (empty).
enum class ModuleKind { none, program, simulated };
ModuleKind module_kind(HMODULE module);
// The simulated module's base name ("outres"), empty for any other handle.
std::u16string simulated_module_name(HMODULE module);

// Makes an entry point of a simulated module available; false for a module not in the table.
bool register_module_export(std::u16string_view module, std::u16string_view name, FARPROC entry);

} // namespace platform
