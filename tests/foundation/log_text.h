#pragma once

// The text of the program's log file on a test root, read back as ASCII.

#include "foundation/log.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string log_text(const std::filesystem::path& root)
{
    foundation::get_log().flush();
    std::ifstream in(root / "Temp" / "Corvane.exe.txt", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    // After the byte-order mark, every unit is little-endian; the texts tested are ASCII.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i];
    return text;
}
