#include "platform/process/modules.h"

#include "platform/host_settings.h"
#include "platform/ipc/journal_hook.h"
#include "platform/never_destroyed.h"
#include "platform/process/aygshell.h"
#include "platform/process/bthutil.h"
#include "platform/process/control_panel.h"
#include "platform/process/phone.h"
#include "platform/utf16.h"

#include <array>
#include <map>
#include <mutex>
#include <string>

namespace platform {

namespace {

struct Module {
    std::u16string name;
    ModuleExports exports;
};

// Handles are addresses of the array's elements, so the rows must not move: a container that
// reallocates would break the handles already given out.
struct ModuleTable {
    std::mutex lock;
    std::array<Module, 6> modules {Module {u"aygshell", aygshell_exports()},
        Module {u"coredll",
            {{u"QASetWindowsJournalHook", reinterpret_cast<FARPROC>(&QASetWindowsJournalHook)},
                {u"QAUnhookWindowsJournalHook", reinterpret_cast<FARPROC>(&QAUnhookWindowsJournalHook)},
                {u"CallNextHookEx", reinterpret_cast<FARPROC>(&CallNextHookEx)}}},
        Module {u"phone", {{u"PhoneMakeCall", reinterpret_cast<FARPROC>(&PhoneMakeCall)}}},
        Module {u"bthutil", bthutil_exports()}, Module {u"outres", {}}, Module {u"gx", {}}};
};

ModuleTable& table()
{
    static NeverDestroyed<ModuleTable> instance;
    return *instance;
}

// "\Windows\AygShell.DLL" -> "aygshell".
std::u16string base_name(std::u16string_view name)
{
    auto slash = name.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos)
        name = name.substr(slash + 1);
    std::u16string folded = fold_case(name);
    // The length test keeps a bare ".dll" as it is, so that the name does not become empty.
    if (folded.size() > 4 && folded.ends_with(u".dll"))
        folded.resize(folded.size() - 4);
    return folded;
}

Module* find(ModuleTable& t, std::u16string_view name)
{
    for (auto& module : t.modules)
        if (module.name == name)
            return &module;
    return nullptr;
}

bool switched_off(const Module& module)
{
    // The setting is asked for at each lookup, and a module without one counts as on; only the
    // exact text "off" hides it.
    return host_setting_or("module." + utf16_to_utf8(module.name), "on") == "off";
}

// "module.phone.PhoneMakeCall=off" takes one entry point away from a module that is there.
bool switched_off(const Module& module, std::u16string_view function)
{
    return host_setting_or("module." + utf16_to_utf8(module.name) + "." + utf16_to_utf8(function), "on")
        == "off";
}

Module* module_of(ModuleTable& t, HMODULE handle)
{
    // The handle is compared as an address and not followed, so a stale or foreign value simply
    // finds no row.
    for (auto& module : t.modules)
        if (reinterpret_cast<HMODULE>(&module) == handle)
            return &module;
    return nullptr;
}

// The program's own module handle: an address of ours that no simulated module shares.
HMODULE program_module()
{
    static char program;
    return reinterpret_cast<HMODULE>(&program);
}

} // namespace

HMODULE LoadLibrary(LPCWSTR name)
{
    if (name && is_control_panel_name(name))
        return load_control_panel(name);
    auto& t = table();
    std::lock_guard guard(t.lock);
    Module* module = name ? find(t, base_name(name)) : nullptr;
    if (!module || switched_off(*module)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE handle, LPCWSTR name)
{
    if (is_control_panel(handle))
        return control_panel_entry(handle, name ? std::u16string_view(name) : std::u16string_view());
    auto& t = table();
    std::lock_guard guard(t.lock);
    Module* module = module_of(t, handle);
    if (module && name) {
        auto found = module->exports.find(std::u16string_view(name));
        // A switched-off entry point falls through to the same error as a name that was not
        // exported.
        if (found != module->exports.end() && !switched_off(*module, found->first))
            return found->second;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE handle)
{
    if (is_control_panel(handle))
        return free_control_panel(handle);
    auto& t = table();
    std::lock_guard guard(t.lock);
    // No loads are counted: freeing only checks the handle, and the row remains usable afterwards.
    if (!module_of(t, handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HMODULE GetModuleHandle(LPCWSTR name)
{
    if (!name)
        return program_module();
    return LoadLibrary(name);
}

ModuleKind module_kind(HMODULE handle)
{
    if (!handle || handle == program_module())
        return ModuleKind::program;
    // Each row has a name, so an empty answer means that the handle belongs to no simulated
    // module.
    return simulated_module_name(handle).empty() ? ModuleKind::none : ModuleKind::simulated;
}

std::u16string simulated_module_name(HMODULE handle)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    Module* module = module_of(t, handle);
    return module ? module->name : std::u16string();
}

bool register_module_export(std::u16string_view module_name, std::u16string_view name, FARPROC entry)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    Module* module = find(t, base_name(module_name));
    if (!module)
        return false;
    // An entry already registered under this name is replaced; callers that fetched the old
    // pointer keep it.
    module->exports[std::u16string(name)] = entry;
    return true;
}

} // namespace platform
