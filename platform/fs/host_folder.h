#pragma once

// The entries of a host folder, read without exceptions: the directory iterators of the
// standard library throw from their increment even when made with an error code, and a folder
// that fails while it is read must end the listing, not the program.

#include <filesystem>
#include <vector>

namespace platform {

// Every entry of the folder, in the order the host reads them; what was read before an error.
// Empty for a folder that cannot be opened.
std::vector<std::filesystem::directory_entry> host_folder_entries(const std::filesystem::path& folder);

} // namespace platform
