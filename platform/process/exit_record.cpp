/*
 * Keeps an exit code as decimal text in a file named after the process number, such as 1234.exit,
 * for other processes to read or remove.
 */
#include "platform/process/exit_record.h"

#include "platform/runtime_folder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {

namespace fs = std::filesystem;

namespace {

fs::path exit_record(pid_t pid)
{
    return runtime_folder("processes") / (std::to_string(pid) + ".exit");
}

} // namespace

bool record_exit_code(pid_t pid, DWORD code)
{
    const fs::path path = exit_record(pid);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << code;
    // Flushing here brings a failed open or write into the result.
    return static_cast<bool>(out.flush());
}

std::optional<DWORD> recorded_exit_code(pid_t pid)
{
    std::ifstream in(exit_record(pid), std::ios::binary);
    unsigned long code = 0;
    // A missing, empty or out-of-range record counts as none.
    if (!(in >> code) || code > 0xFFFFFFFFUL)
        return std::nullopt;
    return static_cast<DWORD>(code);
}

void forget_exit_code(pid_t pid)
{
    std::error_code error;
    fs::remove(exit_record(pid), error);
}

} // namespace platform
