#pragma once

// Whole text files that are either UTF-16LE behind the byte-order mark FF FE, or 8-bit text.

#include "foundation/stream.h"

#include <cstddef>
#include <string>

namespace foundation {

// Reads the rest of the reader, at most max bytes. True when it was UTF-16 with FF FE (the
// text is in `wide`); false otherwise (the bytes, when they all arrived, are in `narrow`).
bool read_text_bytes(Reader& reader, std::string& narrow, std::u16string& wide, std::size_t max);

// The whole text as UTF-16; 8-bit text is widened byte by byte.
std::u16string read_text_wide(Reader& reader, std::size_t max);

} // namespace foundation
