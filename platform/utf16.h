#pragma once

// Conversions between the system's UTF-16 text and the host's UTF-8 names, and the case
// folding that file and registry names are compared under.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Unpaired surrogates become U+FFFD, so every name maps to some valid host name.
std::string utf16_to_utf8(std::u16string_view text);
// Invalid bytes become U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// A strict conversion: the text, or the offset of the first byte (from UTF-8) or unit (from
// UTF-16) that is not part of a character. Names that reach a store go through these, since
// the lenient forms turn different bad names into the same one.
template<typename Text> struct Conversion {
    Text text;
    std::optional<std::size_t> invalid_at;

    explicit operator bool() const { return !invalid_at; }
};

Conversion<std::u16string> utf8_to_utf16_strict(std::string_view text);
Conversion<std::string> utf16_to_utf8_strict(std::u16string_view text);

// The character that starts at unit i of the text (i below its size) and how many units it
// takes; an unpaired surrogate reads as U+FFFD in one unit.
struct CodePoint {
    char32_t value = 0;
    std::size_t units = 1;
};
CodePoint decode_utf16_at(std::u16string_view text, std::size_t i);

// The form names are compared in, by the case table of CharLowerBuff and CharUpperBuff: equal
// for a unit and what either of them makes of it.
char16_t fold_case(char16_t unit);
std::u16string fold_case(std::u16string_view text);
bool equal_ignoring_case(std::u16string_view a, std::u16string_view b);

} // namespace platform
