#pragma once

// Reading whole skin and language files through the foundation's File.

#include <cstdint>
#include <string>
#include <vector>

namespace gui {

enum class ReadResult { ok, missing, short_read };

// The whole file (path macros expanded) in a buffer of the file's size. A missing file gives
// an empty buffer; a file that reads fewer bytes than its size reports short_read.
ReadResult read_whole_file(const std::u16string& path, std::vector<std::uint8_t>& out);

// A language text: UTF-16LE after the bytes FF FE, else one character per byte. False when
// the file cannot be opened.
bool read_language_text(const std::u16string& path, std::u16string& out);

} // namespace gui
