#pragma once

// Turns a parsed skin source into the bytes of a compiled skin file.

#include "skin_source.h"

#include <cstdint>
#include <vector>

namespace skinc {

// Throws SourceError (with the line of the offending node) when the source does not fit the
// format: too many pictures or strings, names beyond the first 64 KiB, a node over 64 KiB.
std::vector<std::uint8_t> compile_skin(const Source& source, const std::string& file_name);

} // namespace skinc
