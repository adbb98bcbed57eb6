#pragma once

// Maps the phone's paths (\A\B) onto the device root. Lookups ignore case in every component,
// as the device's file system does; a name that does not exist yet keeps the case it is given.
// A path that would leave the root, or reach its host folder, does not exist.

#include "platform/types.h"
#include "platform/unix_socket.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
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

// A file opened straight beneath the root, with what it takes to ask later which file its name
// names then.
struct OpenedBeneath {
    UniqueFd fd;
    std::shared_ptr<const UniqueFd> root;
    std::string relative;

    // Whether the name now names the file (device and inode).
    bool still_names(dev_t device, ino_t inode) const;
};

// Opens a CE path with the open(2) flags in one look-up beneath the root, when it is given in
// the case its names are stored in and passes through no link; nothing when it is not (or the
// open fails), and map_ce_path answers for it.
std::optional<OpenedBeneath> open_as_given(std::u16string_view ce_path, int flags);

// The CE path of a host path inside the root, or empty when it lies outside.
std::u16string ce_path_of(const std::filesystem::path& host);

} // namespace platform
