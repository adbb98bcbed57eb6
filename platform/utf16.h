#pragma once

// Conversions between the system's UTF-16 text and the host's UTF-8 names, and the case
// folding that file and registry names are compared under.

#include <string>
#include <string_view>

namespace platform {

// Unpaired surrogates become U+FFFD, so every name maps to some valid host name.
std::string utf16_to_utf8(std::u16string_view text);
// Invalid bytes become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// Simple one-to-one lower-casing over ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic:
// the letters device names are made of.
char16_t fold_case(char16_t unit);
std::u16string fold_case(std::u16string_view text);
bool equal_ignoring_case(std::u16string_view a, std::u16string_view b);

} // namespace platform
