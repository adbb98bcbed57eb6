#pragma once

// Maps the phone's paths (\A\B) onto the device root. Lookups ignore case in every component,
// as the device's file system does; a name that does not exist yet keeps the case it is given.
// A path that would leave the root, or reach its host folder, does not exist.

#include "platform/types.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

struct MappedPath {
    // The host path; its folder part is free of links, its last component may be a link.
    std::filesystem::path host;
    bool exists = false;
};

// The host path of a CE path (both \ and / separate). Fails with ERROR_PATH_NOT_FOUND when a
// folder on the way is missing or the path escapes the root, and ERROR_INVALID_NAME for a name
// the device could not hold.
std::optional<MappedPath> map_ce_path(std::u16string_view ce_path);

// The CE path of a host path inside the root, or empty when it lies outside.
std::u16string ce_path_of(const std::filesystem::path& host);

} // namespace platform
