// iconfont FONT LIST OUTPUT_DIR: draws pictures from the glyphs of an icon font into 16-bit
// bitmaps (RGB565 with the masks F800/07E0/001F, rows bottom-up), where the key colour F81F
// marks the pixels a picture leaves uncovered.
//
// Each line of LIST that is neither empty nor a comment (#) describes one picture:
//   NAME WIDTH HEIGHT SHAPE BACK FORE CODEPOINT GLYPH_SIZE [DX DY]
// SHAPE is "tile" (a rounded square in BACK with the glyph in FORE over it), "glyph" (the
// glyph alone in FORE on the key colour; with BACK "-" its edges are all or nothing, with a
// colour they are blended into that colour, for a glyph drawn over it) or "ring" (the glyph in FORE inside a
// circle of BACK) or "frame" (a photo frame: a rounded square whose two-pixel rim is BACK and
// whose window carries the glyph in FORE on a dark BACK, every window pixel with the flag bit
// 0x20 so that a photo drawn under it shows through) or "gradient" (a wallpaper fading from
// BACK at the top to FORE at the bottom, dithered so that the few steps of 16 bits do not show
// as bands; CODEPOINT and GLYPH_SIZE are "-"). Colours are #RRGGBB, the codepoint
// hexadecimal ("-" for a tile or ring without a glyph), sizes in pixels. DX and DY move the
// glyph from the centre.

#include "platform/base/output_target.h"
#include "platform/gdi/key_colour.h"
#include "platform/little_endian.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using platform::key_colour;

// Frame pixels with this bit leave the pixel under them in place.
constexpr std::uint16_t window_flag = 0x20;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// One picture, as one line of the list describes it.
struct PictureDescription {
    std::string name;
    int width = 0;
    int height = 0;
    std::string shape;
    Rgb back;
    Rgb fore;
    unsigned long codepoint = 0;
    int glyph_size = 0;
    bool bare_glyph_edges = false;
    int dx = 0;
    int dy = 0;
};

bool parse_colour(const std::string& text, Rgb& out)
{
    if (text == "-")
        return true;
    if (text.size() != 7 || text[0] != '#')
        return false;
    const unsigned long value = std::stoul(text.substr(1), nullptr, 16);
    out = {static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 8 & 0xFF),
        static_cast<int>(value & 0xFF)};
    return true;
}

std::uint16_t rgb565(const Rgb& c)
{
    return static_cast<std::uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
}

Rgb mix(const Rgb& under, const Rgb& over, double coverage)
{
    auto channel = [coverage](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * coverage)); };
    return {channel(under.r, over.r), channel(under.g, over.g), channel(under.b, over.b)};
}

// Whether a pixel lies on the rounded square inside the picture's one-pixel margin; the
// corners stay bare.
bool on_tile(int x, int y, int width, int height)
{
    const double radius = std::min(width, height) / 5.0;
    const double cx = std::abs(x + 0.5 - width / 2.0);
    const double cy = std::abs(y + 0.5 - height / 2.0);
    const double half_x = width / 2.0 - 1.0;
    const double half_y = height / 2.0 - 1.0;
    if (cx > half_x || cy > half_y)
        return false;
    const double inner_x = half_x - radius;
    const double inner_y = half_y - radius;
    if (cx <= inner_x || cy <= inner_y)
        return true;
    const double dx = cx - inner_x;
    const double dy = cy - inner_y;
    return dx * dx + dy * dy <= radius * radius;
}

bool on_ring(int x, int y, int width, int height)
{
    const double cx = x + 0.5 - width / 2.0;
    const double cy = y + 0.5 - height / 2.0;
    const double radius = std::min(width, height) / 2.0;
    return cx * cx + cy * cy <= radius * radius;
}

bool is_gradient(const PictureDescription& spec)
{
    return spec.shape == "gradient";
}

// One channel of 0 to 255 brought down to BITS bits, rounded up or down by the ordered
// threshold of the pixel's place in a 4 by 4 pattern.
int dither_channel(double value, int bits, int x, int y)
{
    static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const int levels = (1 << bits) - 1;
    const double threshold = (bayer[y % 4][x % 4] + 0.5) / 16.0;
    return std::clamp(static_cast<int>(std::floor(value / 255.0 * levels + threshold - 0.5)), 0, levels);
}

std::vector<std::uint16_t> compose_gradient(const PictureDescription& spec)
{
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(spec.width) * spec.height);
    for (int y = 0; y < spec.height; ++y) {
        const double t = spec.height > 1 ? static_cast<double>(y) / (spec.height - 1) : 0.0;
        // Eased, so that the light of the top fades out before the middle of the screen.
        const double eased = 1.0 - (1.0 - t) * (1.0 - t);
        auto channel = [eased](int a, int b) { return a + (b - a) * eased; };
        for (int x = 0; x < spec.width; ++x) {
            const int r = dither_channel(channel(spec.back.r, spec.fore.r), 5, x, y);
            const int g = dither_channel(channel(spec.back.g, spec.fore.g), 6, x, y);
            const int b = dither_channel(channel(spec.back.b, spec.fore.b), 5, x, y);
            pixels[static_cast<std::size_t>(y) * spec.width + x]
                = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
        }
    }
    return pixels;
}

// The glyph's coverage (0 to 255) for every pixel of the picture.
bool render_glyph(FT_Face face, const PictureDescription& spec, std::vector<std::uint8_t>& coverage)
{
    coverage.assign(static_cast<std::size_t>(spec.width) * spec.height, 0);
    if (is_gradient(spec) || spec.codepoint == 0)
        return true;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(spec.glyph_size)) != 0)
        return false;
    const FT_UInt index = FT_Get_Char_Index(face, spec.codepoint);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0
        || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The inked part is centred, whatever room the glyph's em leaves around it.
    const int origin_x = (spec.width - static_cast<int>(bitmap.width)) / 2 + spec.dx;
    const int origin_y = (spec.height - static_cast<int>(bitmap.rows)) / 2 + spec.dy;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int x = origin_x + static_cast<int>(column);
            const int y = origin_y + static_cast<int>(row);
            if (x < 0 || y < 0 || x >= spec.width || y >= spec.height)
                continue;
            coverage[static_cast<std::size_t>(y) * spec.width + x]
                = bitmap.buffer[row * bitmap.pitch + column];
        }
    }
    return true;
}

std::vector<std::uint16_t> compose(const PictureDescription& spec, const std::vector<std::uint8_t>& coverage)
{
    if (is_gradient(spec))
        return compose_gradient(spec);
    std::vector<std::uint16_t> pixels(coverage.size(), key_colour);
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * spec.width + x;
            const double amount = coverage[at] / 255.0;
            bool backed = false;
            if (spec.shape == "frame") {
                if (!on_tile(x, y, spec.width, spec.height))
                    continue;
                const bool rim = x < 3 || y < 3 || x >= spec.width - 3 || y >= spec.height - 3;
                const Rgb dark {spec.back.r / 3, spec.back.g / 3, spec.back.b / 3};
                pixels[at] = rim
                    ? rgb565(spec.back)
                    : static_cast<std::uint16_t>(rgb565(mix(dark, spec.fore, amount)) | window_flag);
                continue;
            }
            if (spec.shape == "tile")
                backed = on_tile(x, y, spec.width, spec.height);
            else if (spec.shape == "ring")
                backed = on_ring(x, y, spec.width, spec.height);
            if (backed)
                pixels[at] = rgb565(mix(spec.back, spec.fore, amount));
            // Bare glyphs have nothing to blend into: the key colour is all or nothing.
            else if (spec.bare_glyph_edges && amount >= 0.5)
                pixels[at] = rgb565(spec.fore);
            // A faint edge would show the colour it was blended into as a fringe.
            else if (!spec.bare_glyph_edges && amount >= 0.15)
                pixels[at] = rgb565(mix(spec.back, spec.fore, amount));
        }
    }
    return pixels;
}

// Empty when written; otherwise why not.
std::string write_bitmap(const std::string& path, const PictureDescription& spec,
    const std::vector<std::uint16_t>& pixels, std::span<const std::filesystem::path> inputs)
{
    const std::size_t stride = (static_cast<std::size_t>(spec.width) * 2 + 3) & ~std::size_t {3};
    const std::size_t offset = 14 + 40 + 12;
    const std::size_t bits = stride * spec.height;
    std::vector<std::uint8_t> file(offset + bits, 0);
    std::uint8_t* at = file.data();
    at[0] = 'B';
    at[1] = 'M';
    platform::write_le32(at + 2, static_cast<std::uint32_t>(file.size()));
    platform::write_le32(at + 10, static_cast<std::uint32_t>(offset));
    platform::write_le32(at + 14, 40);
    platform::write_le32(at + 18, static_cast<std::uint32_t>(spec.width));
    platform::write_le32(at + 22, static_cast<std::uint32_t>(spec.height));
    platform::write_le16(at + 26, 1);
    platform::write_le16(at + 28, 16);
    platform::write_le32(at + 30, 3); // BI_BITFIELDS
    platform::write_le32(at + 34, static_cast<std::uint32_t>(bits));
    platform::write_le32(at + 38, 2835);
    platform::write_le32(at + 42, 2835);
    platform::write_le32(at + 54, 0xF800);
    platform::write_le32(at + 58, 0x07E0);
    platform::write_le32(at + 62, 0x001F);
    for (int y = 0; y < spec.height; ++y) {
        std::uint8_t* row = at + offset + stride * (spec.height - 1 - y);
        for (int x = 0; x < spec.width; ++x)
            platform::write_le16(row + 2 * x, pixels[static_cast<std::size_t>(y) * spec.width + x]);
    }
    return platform::write_output_file(
        path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), inputs);
}

bool parse_line(const std::string& line, PictureDescription& spec)
{
    std::istringstream in(line);
    std::string back;
    std::string fore;
    std::string codepoint;
    std::string glyph_size;
    if (!(in >> spec.name >> spec.width >> spec.height >> spec.shape >> back >> fore >> codepoint
            >> glyph_size))
        return false;
    if (spec.width <= 0 || spec.height <= 0 || spec.width > 512 || spec.height > 512)
        return false;
    if (spec.shape != "tile" && spec.shape != "glyph" && spec.shape != "ring" && spec.shape != "frame"
        && !is_gradient(spec))
        return false;
    if (is_gradient(spec)) {
        if (codepoint != "-" || glyph_size != "-" || back == "-" || fore == "-")
            return false;
    } else if (codepoint == "-") {
        if (spec.shape != "tile" && spec.shape != "ring")
            return false;
    } else {
        spec.codepoint = std::stoul(codepoint, nullptr, 16);
        spec.glyph_size = std::stoi(glyph_size);
        if (spec.glyph_size <= 0 || spec.codepoint == 0)
            return false;
    }
    if (in >> spec.dx && !(in >> spec.dy))
        return false;
    spec.bare_glyph_edges = back == "-";
    return parse_colour(back, spec.back) && parse_colour(fore, spec.fore);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: iconfont FONT LIST OUTPUT_DIR\n";
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::cerr << argv[1] << ": cannot open the font\n";
        return 1;
    }
    // A folder opens as an empty list, which would draw nothing and pass.
    std::error_code error;
    std::ifstream list(argv[2]);
    if (!std::filesystem::is_regular_file(argv[2], error) || !list) {
        std::cerr << argv[2] << ": cannot open the list\n";
        return 1;
    }
    const std::filesystem::path inputs[] {argv[1], argv[2]};
    int failures = 0;
    int number = 0;
    for (std::string line; std::getline(list, line);) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        PictureDescription spec;
        std::vector<std::uint8_t> coverage;
        if (!parse_line(line, spec)) {
            std::cerr << argv[2] << ":" << number << ": bad picture line\n";
            ++failures;
        } else if (!render_glyph(face, spec, coverage)) {
            std::cerr << argv[2] << ":" << number << ": the font has no glyph " << std::hex << spec.codepoint
                      << std::dec << "\n";
            ++failures;
        } else if (const std::string problem = write_bitmap(std::string(argv[3]) + "/" + spec.name + ".bmp",
                       spec, compose(spec, coverage), inputs);
                   !problem.empty()) {
            std::cerr << problem << "\n";
            ++failures;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return failures == 0 ? 0 : 1;
}
