#pragma once

// Whether one of the maker's optional programs is installed, and where.

#include <string>

namespace foundation {

// Whether "InstallDir" under HKEY_LOCAL_MACHINE\Software\Apps\<key> holds the executable; the
// out path then ends in it. Without the value the out path is left unchanged.
bool is_app_installed(
    const std::u16string& program_key, const std::u16string& executable, std::u16string& path);

} // namespace foundation
