#pragma once

// Screenshots as PNG files: 8-bit RGB, each RGB565 channel widened by repeating its top bits.

#include "platform/display/frame.h"

#include <filesystem>
#include <string>

namespace platform {

std::string encode_png(const Frame& frame);

// Decodes what encode_png writes (8-bit RGB, no interlace) back to RGB565; an empty frame
// for anything else. Tests compare screenshots with it.
Frame decode_png(const std::string& bytes);

bool write_png(const Frame& frame, const std::filesystem::path& path);

} // namespace platform
