#pragma once

// The readable source of a skin: a tree of named nodes with typed attributes. The format is
// described in README.md beside this file.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace skinc {

enum class Kind : std::uint8_t { integer = 0, font, point, string, picture, color };

struct Pair {
    int x = 0;
    int y = 0;
};

struct Attribute {
    Kind kind = Kind::integer;
    std::u16string name;
    int line = 0;
    std::int32_t number = 0; // integer
    Pair point; // point
    std::u16string text; // string, font description, picture name
    Pair pairs[4]; // picture: origin, border_min, size, border_max
    std::uint8_t flag = 0; // picture
    std::uint8_t rgb[3] = {}; // color
};

struct SourceNode {
    std::u16string name; // empty for children
    int line = 0;
    std::vector<Attribute> attributes;
    std::vector<SourceNode> children;
};

struct Source {
    std::vector<SourceNode> nodes;
};

// A fault in the source, with the place where it was found.
class SourceError : public std::runtime_error {
public:
    SourceError(const std::string& file, int line, const std::string& message)
        : std::runtime_error(file + ":" + std::to_string(line) + ": " + message)
    {
    }
};

// Parses the source text. Pictures written without their pairs take the whole bitmap, whose
// size is read from bitmap_dir/<name>.bmp.
Source parse_source(
    const std::string& text, const std::string& file_name, const std::filesystem::path& bitmap_dir);

} // namespace skinc
