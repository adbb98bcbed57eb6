#pragma once

// Reading picture files of the device.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gui {

// The bytes of the file at a device path, or nothing when it cannot be opened.
std::optional<std::vector<std::uint8_t>> read_picture_file(const std::u16string& path);

} // namespace gui
