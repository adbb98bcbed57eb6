#pragma once

// Folders of their own in the runtime directory, for the state one part of the host shares
// between the processes of a root (windows, power registrations, processes started).

#include <filesystem>
#include <string_view>

namespace platform {

// <runtime directory>/<name>, made readable by the user alone when it is missing; the path
// whether or not it could be made, so that a use of it fails as any missing folder would.
std::filesystem::path runtime_folder(std::string_view name);

} // namespace platform
