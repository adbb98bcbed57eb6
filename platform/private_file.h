#pragma once

// The host folder and the runtime directory hold the user's own state: their files are readable
// by the user alone, whatever the umask, and are replaced whole.

#include <filesystem>
#include <string_view>

namespace platform {

// Writes the bytes to a new file beside the path (mode 0600) and moves it over the path, so
// readers in other processes never see half a file. Nothing is synced: this is for runtime
// state, which changes often and which no power cut needs to keep (platform/base/whole_file.h
// writes what must survive one). False when it cannot be written; nothing is left behind then.
bool write_private_file(const std::filesystem::path& path, std::string_view bytes);

} // namespace platform
