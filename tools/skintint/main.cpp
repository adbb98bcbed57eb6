// skintint PALETTE PREFIX MODE IN OUT: makes a variant of a skin by mapping its colours, so that
// the variant holds every node of the skin it comes from and cannot fall behind it.
//
// PALETTE has one mapping a line, "#RRGGBB #RRGGBB" (from, to); "#" followed by a space starts
// a comment. Colours match when their 16-bit values do, which is all that a bitmap keeps of
// them; colours the palette does not name stay as they are. MODE is one of:
//   source    a skin source: maps every colour attribute and puts PREFIX before every picture
//             name, so that the variant's bitmaps can lie beside the original's;
//   pictures  a picture list of the icon drawer: puts PREFIX before each name and maps the
//             colours of the picture;
//   bitmap    a 16-bit bitmap: maps every pixel but the key colour.

#include "platform/base/output_target.h"
#include "platform/gdi/bmp_header.h"
#include "platform/gdi/key_colour.h"
#include "platform/little_endian.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using platform::key_colour;

struct Arguments {
    std::string palette;
    std::string prefix;
    std::string mode;
    std::string in;
    std::string out;
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

std::uint16_t rgb565(const Rgb& c)
{
    return static_cast<std::uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

bool parse_hex_colour(const std::string& text, Rgb& out)
{
    if (text.size() != 7 || text[0] != '#'
        || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        return false;
    const unsigned long value = std::stoul(text.substr(1), nullptr, 16);
    out = {static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
        static_cast<int>(value & 0xFF)};
    return true;
}

std::string hex_colour(const Rgb& c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
    return text;
}

// A folder opens as an empty file, which would pass for an empty palette or source: only a
// regular file is read.
bool read_file(const std::string& path, std::string& out)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        std::cerr << path
                  << (std::filesystem::is_directory(path, error) ? ": is a folder, not a file\n"
                                                                 : ": cannot open\n");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot open\n";
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

class Palette {
public:
    bool load(const std::string& path)
    {
        std::string text;
        if (!read_file(path, text))
            return false;
        std::istringstream in(text);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::istringstream words(line);
            std::string from_text;
            std::string to_text;
            if (!(words >> from_text) || from_text == "#")
                continue;
            Rgb from;
            Rgb to;
            std::string rest;
            if (!(words >> to_text) || !parse_hex_colour(from_text, from) || !parse_hex_colour(to_text, to)
                || (words >> rest && rest != "#")) {
                std::cerr << path << ":" << number << ": bad palette line\n";
                return false;
            }
            // Two colours that a bitmap cannot tell apart cannot go different ways.
            if (!map.emplace(rgb565(from), to).second) {
                std::cerr << path << ":" << number << ": " << from_text << " is already mapped\n";
                return false;
            }
        }
        return true;
    }

    Rgb apply(const Rgb& colour) const
    {
        const auto found = map.find(rgb565(colour));
        return found == map.end() ? colour : found->second;
    }

    std::uint16_t apply(std::uint16_t pixel) const
    {
        const auto found = map.find(pixel);
        return found == map.end() ? pixel : rgb565(found->second);
    }

private:
    std::map<std::uint16_t, Rgb> map;
};

// The output is written whole; it may be neither the palette nor the input.
bool write_file(const Arguments& arguments, const std::string& text)
{
    const std::filesystem::path inputs[] {arguments.palette, arguments.in};
    const std::string problem = platform::write_output_file(arguments.out, text, inputs);
    if (!problem.empty())
        std::cerr << problem << "\n";
    return problem.empty();
}

// Rewrites every match of PATTERN in TEXT with what REPLACE makes of it.
template<typename Replace>
std::string replace_all(const std::string& text, const std::regex& pattern, Replace replace)
{
    std::string out;
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.cbegin(), text.cend(), pattern), end; it != end; ++it) {
        out.append(from, (*it)[0].first);
        out += replace(*it);
        from = (*it)[0].second;
    }
    out.append(from, text.cend());
    return out;
}

// Comments are kept as written: a colour or a picture named in one changes nothing.
std::string tint_source_line(const std::string& line, const Palette& palette, const std::string& prefix)
{
    static const std::regex hex_colour_attribute(R"((\bcolor\s+\w+\s*=\s*)(#[0-9A-Fa-f]{6}))");
    static const std::regex tuple_colour_attribute(
        R"((\bcolor\s+\w+\s*=\s*)\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\))");
    static const std::regex picture_attribute(R"((\bpicture\s+\w+\s*=\s*")([^"]*"))");
    std::string code = line;
    std::string comment;
    // A '#' outside a string and not starting a colour starts the comment.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && quoted)
            ++i;
        else if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted) {
            Rgb ignored;
            if (parse_hex_colour(line.substr(i, 7), ignored))
                continue;
            code = line.substr(0, i);
            comment = line.substr(i);
            break;
        }
    }
    code = replace_all(code, hex_colour_attribute, [&](const std::smatch& m) {
        Rgb colour;
        parse_hex_colour(m[2].str(), colour);
        return m[1].str() + hex_colour(palette.apply(colour));
    });
    code = replace_all(code, tuple_colour_attribute, [&](const std::smatch& m) {
        const Rgb given {std::stoi(m[2].str()), std::stoi(m[3].str()), std::stoi(m[4].str())};
        // Not a colour: the compiler reports it where it stands.
        if (given.r > 255 || given.g > 255 || given.b > 255)
            return m[0].str();
        const Rgb colour = palette.apply(given);
        return m[1].str() + "(" + std::to_string(colour.r) + ", " + std::to_string(colour.g) + ", "
            + std::to_string(colour.b) + ")";
    });
    code = replace_all(
        code, picture_attribute, [&](const std::smatch& m) { return m[1].str() + prefix + m[2].str(); });
    return code + comment;
}

bool tint_source(const Palette& palette, const Arguments& arguments)
{
    std::string text;
    if (!read_file(arguments.in, text))
        return false;
    std::istringstream lines(text);
    std::string result;
    for (std::string line; std::getline(lines, line);)
        result += tint_source_line(line, palette, arguments.prefix) + "\n";
    return write_file(arguments, result);
}

bool tint_pictures(const Palette& palette, const Arguments& arguments)
{
    std::string text;
    if (!read_file(arguments.in, text))
        return false;
    std::istringstream lines(text);
    std::string result;
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (fields.empty() || fields[0][0] == '#') {
            result += line + "\n";
            continue;
        }
        if (fields.size() < 8) {
            std::cerr << arguments.in << ":" << number << ": bad picture line\n";
            return false;
        }
        fields[0] = arguments.prefix + fields[0];
        for (const std::size_t at : {std::size_t {4}, std::size_t {5}}) {
            Rgb colour;
            if (parse_hex_colour(fields[at], colour))
                fields[at] = hex_colour(palette.apply(colour));
        }
        std::string joined;
        for (const auto& field : fields)
            joined += (joined.empty() ? "" : " ") + field;
        result += joined + "\n";
    }
    return write_file(arguments, result);
}

bool tint_bitmap(const Palette& palette, const Arguments& arguments)
{
    std::string text;
    if (!read_file(arguments.in, text))
        return false;
    auto* data = reinterpret_cast<std::uint8_t*>(text.data());
    const platform::BmpHeader header = platform::BmpHeader::parse(std::span(data, text.size()));
    if (text.size() < platform::BmpHeader::headers_size || header.type != platform::BmpHeader::bm_type
        || header.bits_per_pixel != 16) {
        std::cerr << arguments.in << ": not a 16-bit bitmap\n";
        return false;
    }
    const std::size_t rows = static_cast<std::size_t>(
        header.height < 0 ? -static_cast<std::int64_t>(header.height) : header.height);
    const std::size_t stride = header.row_stride();
    if (header.width <= 0 || header.pixel_offset > text.size()
        || rows * stride > text.size() - header.pixel_offset) {
        std::cerr << arguments.in << ": the bitmap's size does not match its data\n";
        return false;
    }
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(header.width); ++x) {
            std::uint8_t* at = data + header.pixel_offset + y * stride + 2 * x;
            const std::uint16_t pixel = platform::read_le16(at);
            if (pixel != key_colour)
                platform::write_le16(at, palette.apply(pixel));
        }
    }
    return write_file(arguments, text);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::cerr << "usage: skintint PALETTE PREFIX source|pictures|bitmap IN OUT\n";
        return 2;
    }
    const Arguments arguments {argv[1], argv[2], argv[3], argv[4], argv[5]};
    Palette palette;
    if (!palette.load(arguments.palette))
        return 1;
    bool done = false;
    if (arguments.mode == "source")
        done = tint_source(palette, arguments);
    else if (arguments.mode == "pictures")
        done = tint_pictures(palette, arguments);
    else if (arguments.mode == "bitmap")
        done = tint_bitmap(palette, arguments);
    else
        std::cerr << arguments.mode << ": not a mode\n";
    return done ? 0 : 1;
}
