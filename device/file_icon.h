#pragma once

// The shell's icon for a device path: by its type, or a program's own. The caller owns the icon;
// null when the path has none.

#include "platform/types.h"

#include <string>

namespace device {

platform::HICON get_file_icon(const std::u16string& path);
platform::HICON get_small_file_icon(const std::u16string& path);

} // namespace device
