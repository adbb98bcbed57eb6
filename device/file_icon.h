#pragma once

// The shell's icon for a file: by its type, or a program's own. The caller owns the icon.

#include "platform/types.h"

#include <string>

namespace device {

platform::HICON get_file_icon(const std::u16string& path);
platform::HICON get_small_file_icon(const std::u16string& path);

} // namespace device
