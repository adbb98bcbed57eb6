#pragma once

// Screenshots as PNG files, read and written through libpng: frames are written as 8-bit RGB,
// each RGB565 channel widened by repeating its top bits.

#include "platform/display/frame.h"

#include <filesystem>
#include <string>

namespace platform {

std::string encode_png(const Frame& frame);

// Decodes any PNG (every colour type, bit depth and interlace) to RGB565 by its stored
// colours, alpha dropped; an empty frame for a damaged file or one wider or higher than
// 8192 pixels. Tests compare screenshots and golden images with it.
Frame decode_png(const std::string& bytes);

// Writes the frame whole as a tool's output (platform/base/output_target.h): empty when
// written, otherwise a message that says why not.
std::string write_png_file(const Frame& frame, const std::filesystem::path& path);
bool write_png(const Frame& frame, const std::filesystem::path& path);

} // namespace platform
