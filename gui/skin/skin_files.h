#pragma once

// The file, path and log services the skin and language loaders stand on, in one place.

#include <cstdint>
#include <vector>

#include <string>
#include <string_view>

namespace gui {

enum class ReadResult { ok, missing, short_read };

// The whole file (path macros expanded) in a buffer of the file's size. A missing file gives
// an empty buffer.
ReadResult read_whole_file(const std::u16string& path, std::vector<std::uint8_t>& out);

// A language text: UTF-16LE after the bytes FF FE, else one character per byte.
bool read_language_text(const std::u16string& path, std::u16string& out);

// The folder of a file path (the text before its last separator).
std::u16string parent_dir(const std::u16string& path);
std::u16string join_path(const std::u16string& folder, const std::u16string& name);

void skin_log(std::string_view line);

} // namespace gui
