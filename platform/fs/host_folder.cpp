/*
 * Collects a folder's entries into a vector through error-code iterator calls.
 */
#include "platform/fs/host_folder.h"

namespace platform {

namespace fs = std::filesystem;

std::vector<fs::directory_entry> host_folder_entries(const fs::path& folder)
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // The error is tested before each entry is read, after opening and every increment.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    return entries;
}

} // namespace platform
