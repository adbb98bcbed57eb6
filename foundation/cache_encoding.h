#pragma once

// The binary encoding of the system's cache files: little-endian integers of 1 to 4 bytes, and
// UTF-16 strings behind a length of variable size. A length below 128 is one byte; a longer
// one is a byte holding -k followed by the length in k bytes (k from 2 to 4).

#include "foundation/stream.h"

#include <cstdint>
#include <string>

namespace foundation {

// The value of n little-endian bytes, sign-extended from the last; 0 for n outside 1 to 4.
int decode_le_int(const std::uint8_t* bytes, int n);

bool read_int(Reader& reader, int& out, int n);
// Writes the low n bytes (n from 1 to 4); true when the writer took all of them.
bool write_int(Writer& writer, int value, int n);

bool write_string(Writer& writer, const std::u16string& text);
// A string cut short keeps the units read before the failure.
bool read_string(Reader& reader, std::u16string& out);

} // namespace foundation
