#include "foundation/installed_apps.h"

#include "foundation/file_info.h"
#include "foundation/registry.h"

namespace foundation {

bool is_app_installed(
    const std::u16string& program_key, const std::u16string& executable, std::u16string& path)
{
    std::u16string folder;
    if (!reg_read_string(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\" + program_key, u"InstallDir", folder))
        return false;
    if (folder.empty())
        return false;
    path = folder + u"\\" + executable;
    return FileInfo(path).exists();
}

} // namespace foundation
