#pragma once

// Faces found through fontconfig and rasterised by FreeType, one instance per face, pixel size
// and synthesised style, with a cache of the glyphs drawn so far.

#include "platform/gdi/gdi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

struct FontCell;

struct Glyph {
    int advance = 0;
    // Offset of the coverage bitmap from the pen position on the baseline (top is upward).
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    // Coverage 0..255, rows of pitch bytes: the width padded with none to whole blocks of the
    // wide blend, so that a row is read a block at a time. One block more follows the last row,
    // so that a block may be read from any pixel of any row.
    int pitch = 0;
    std::vector<std::uint8_t> coverage;
};

class FaceInstance {
public:
    ~FaceInstance();
    FaceInstance(const FaceInstance&) = delete;
    FaceInstance& operator=(const FaceInstance&) = delete;

    // The face for a logical font; null only when no font file at all can be opened.
    static std::shared_ptr<FaceInstance> open(const LOGFONTW& font);

    const Glyph& glyph(char32_t code_point)
    {
        if (code_point < low_count && low_ready[code_point]) [[likely]]
            return low[code_point];
        return glyph_drawn(code_point);
    }
    // The font library is going away and takes this face's FreeType objects with it.
    void forget_freetype();

    int ascent() const { return ascent_pixels; }
    int descent() const { return descent_pixels; }
    int height() const { return ascent_pixels + descent_pixels; }
    int internal_leading() const { return internal_leading_pixels; }
    int max_width() const { return max_width_pixels; }
    int weight() const { return font_weight; }
    bool italic() const { return slanted; }
    bool underline() const { return underlined; }
    int underline_offset() const { return underline_offset_pixels; }
    int underline_thickness() const { return underline_thickness_pixels; }
    const std::string& family() const { return family_name; }
    // The font file the face was read from.
    const std::string& file() const { return file_path; }
    // Never the same for two faces of a run, even at one address, so that what was laid out
    // with a face is known to be its own.
    std::uint64_t serial() const { return serial_number; }

private:
    struct Impl;
    explicit FaceInstance(std::unique_ptr<Impl> impl);
    // The glyph, drawn and kept on its first use.
    const Glyph& glyph_drawn(char32_t code_point);
    Glyph render(char32_t code_point);
    // The glyph, drawn while the caller holds the font library's lock.
    Glyph draw(char32_t code_point);
    // Loads the glyph into the face's slot as it is drawn; false when it does not load.
    bool place(char32_t code_point, int* advance = nullptr);
    // Grows the cell to the ink of the Western letters.
    void hold_ink(FontCell& cell);

    // The code points below this are kept by index, the rest by look-up.
    static constexpr char32_t low_count = 256;

    std::unique_ptr<Impl> freetype;
    std::vector<Glyph> low;
    std::array<bool, low_count> low_ready {};
    std::unordered_map<char32_t, Glyph> high;
    int ascent_pixels = 0;
    int descent_pixels = 0;
    int internal_leading_pixels = 0;
    int max_width_pixels = 0;
    int font_weight = FW_NORMAL;
    bool slanted = false;
    bool underlined = false;
    int underline_offset_pixels = 1;
    int underline_thickness_pixels = 1;
    std::string family_name;
    std::string file_path;
    std::uint64_t serial_number = 0;
};

// The code point that starts at unit i of a UTF-16 text, and how many units it takes.
char32_t code_point_at(const char16_t* text, int count, int i, int& units);

} // namespace platform
