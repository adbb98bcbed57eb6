/*
 * Looks up a folder id in a fixed table and copies its device path to the caller, first creating
 * the folder on request.
 */
#include "platform/fs/special_folders.h"

#include "platform/fail_switch.h"
#include "platform/fs/files.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

namespace {

struct SpecialFolder {
    int csidl;
    std::u16string_view path;
};

// Each path must fit, with its terminator, in the caller's MAX_PATH buffer, because the copy takes
// its length from here.
constexpr SpecialFolder folders[] = {
    {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
    {CSIDL_PERSONAL, u"\\My Documents"},
    {CSIDL_STARTUP, u"\\Windows\\StartUp"},
    {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
    {CSIDL_WINDOWS, u"\\Windows"},
    {CSIDL_PROGRAM_FILES, u"\\Program Files"},
};

// Makes every folder on the way, as the shell does when asked to create one.
void create_folders(std::u16string_view path)
{
    // Starts at 1 to pass the leading separator. "\Windows\StartUp" creates "\Windows" and then
    // the full path, parents first; results are ignored, so folders that already exist do not stop
    // it.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\')
            CreateDirectory(std::u16string(path.substr(0, i)).c_str(), nullptr);
    }
}

} // namespace

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int csidl, BOOL create)
{
    auto found = std::find_if(
        std::begin(folders), std::end(folders), [csidl](const SpecialFolder& f) { return f.csidl == csidl; });
    if (!path || found == std::end(folders) || should_fail("SHGetSpecialFolderPath")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (create)
        create_folders(found->path);
    std::copy(found->path.begin(), found->path.end(), path);
    // The view's length excludes a terminator, so it is added separately.
    path[found->path.size()] = 0;
    return TRUE;
}

} // namespace platform
