#pragma once

// Line breaking shared by the text and rich-text elements.

#include <cstdint>
#include <string_view>
#include <vector>

namespace gui {

struct TextLine {
    std::int32_t start = 0;
    std::int32_t length = 0;

    friend bool operator==(TextLine, TextLine) = default;
};

// Breaks the text into lines no wider than width. widths[i] is the width of characters 0..i;
// first_line_used is the room already taken on the first line. Lines break at blanks, control
// characters and U+200B (the break character belongs to neither line), at every line feed, and
// inside a word that is wider than a line.
std::vector<TextLine> word_wrap(
    std::u16string_view text, int width, const std::vector<int>& widths, int first_line_used);
// The same into a vector the caller keeps, so that breaking again allocates nothing.
void word_wrap(std::u16string_view text, int width, const std::vector<int>& widths, int first_line_used,
    std::vector<TextLine>& lines);

} // namespace gui
