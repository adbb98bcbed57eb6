/*
 * Works out which program file name this process goes by and builds CE module paths from it. The
 * name is settled on first use, from the environment or else from the host binary, and then kept;
 * setting a name replaces whatever was kept. One lock guards it, since callers may be on different
 * threads.
 */
#include "platform/process/module_path.h"

#include "platform/process/process.h"
#include "platform/utf16.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

namespace platform {

namespace {

std::mutex name_lock;
std::optional<std::u16string> name_override;

std::u16string name_from_host()
{
    if (const char* env = std::getenv("CORVANE_PROGRAM"); env && *env)
        return utf8_to_utf16(env);
    std::error_code error;
    auto binary = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    // A link that can't be read leaves an empty name, which also ends up as Corvane.exe.
    return equal_ignoring_case(utf8_to_utf16(binary), u"wakeward") ? u"Wakeward.exe" : u"Corvane.exe";
}

} // namespace

std::u16string program_file_name()
{
    std::lock_guard guard(name_lock);
    if (!name_override)
        name_override = name_from_host();
    return *name_override;
}

void set_program_file_name(std::u16string name)
{
    std::lock_guard guard(name_lock);
    name_override = std::move(name);
}

DWORD GetModuleFileName(HMODULE module, LPWSTR file_name, DWORD size)
{
    // As on the device, a process handle in place of a module gives that process's program.
    std::u16string path = module ? process_program_path(reinterpret_cast<HANDLE>(module))
                                 : u"\\Program Files\\Corvane\\" + program_file_name();
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!file_name || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // One unit is held back for the terminator: a size of 10 with a 30-unit path copies 9 units,
    // ends them at index 9 and returns 10.
    DWORD copied = std::min<DWORD>(static_cast<DWORD>(path.size()), size - 1);
    std::copy_n(path.begin(), copied, file_name);
    file_name[copied] = 0;
    if (copied < path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return copied;
}

} // namespace platform
