#include "foundation/launching.h"

#include "foundation/log.h"
#include "foundation/paths.h"
#include "platform/handles.h"
#include "platform/process/shell_execute.h"

namespace foundation {

using namespace platform;

namespace {

SHELLEXECUTEINFO open_record(const std::u16string& file, const std::u16string& parameters)
{
    SHELLEXECUTEINFO info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = 1; // SW_SHOWNORMAL
    return info;
}

// Launches through the shell and lets go of the process at once: nobody waits for it.
bool shell_open(const std::u16string& file, const std::u16string& parameters)
{
    SHELLEXECUTEINFO info = open_record(file, parameters);
    bool started = ShellExecuteEx(&info) != FALSE;
    if (info.hProcess)
        CloseHandle(info.hProcess);
    return started;
}

} // namespace

bool execute_file(const std::u16string& file, const std::u16string& parameters)
{
    std::u16string path = expand_path(file);
    get_log() << "execute_file(" << path << "} {" << parameters << ")\n";
    return shell_open(path, parameters);
}

void open_url(const std::u16string& url)
{
    shell_open(u"iexplore.exe", url);
}

} // namespace foundation
