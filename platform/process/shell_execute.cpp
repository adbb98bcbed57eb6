/*
 * Opens a file by handing it to CreateProcess and then sorts out which handles the caller keeps.
 * The thread handle is closed at once, and the process handle too unless the mask asks for it.
 */
#include "platform/process/shell_execute.h"

#include "platform/handles.h"
#include "platform/process/process.h"

#include <string>

namespace platform {

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info)
{
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO) || !info->lpFile || !*info->lpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null or empty verb counts as "open"; the comparison respects case.
    if (info->lpVerb && std::u16string_view(info->lpVerb) != u"open" && *info->lpVerb) {
        SetLastError(ERROR_NO_ASSOCIATION);
        return FALSE;
    }
    // Cleared first, so a failed start does not leave an old handle in the record.
    info->hProcess = nullptr;
    PROCESS_INFORMATION started;
    if (!CreateProcess(info->lpFile, info->lpParameters, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            nullptr, &started))
        return FALSE;
    CloseHandle(started.hThread);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = started.hProcess;
    else
        CloseHandle(started.hProcess);
    return TRUE;
}

} // namespace platform
