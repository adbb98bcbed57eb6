/*
 * Joins the name to the runtime directory and creates that last folder on demand, dropping file
 * system errors.
 */
#include "platform/runtime_folder.h"

#include "platform/device_root.h"

namespace platform {

namespace fs = std::filesystem;

fs::path runtime_folder(std::string_view name)
{
    fs::path dir = runtime_dir() / name;
    std::error_code error;
    // An existing folder keeps its permissions, and a failed check creates nothing.
    if (!fs::exists(dir, error) && !error) {
        fs::create_directory(dir, error);
        fs::permissions(dir, fs::perms::owner_all, error);
    }
    return dir;
}

} // namespace platform
