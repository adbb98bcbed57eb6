#pragma once

// Faces found through fontconfig and rasterised by FreeType, one instance per face, pixel size
// and synthesised style, with a cache of the glyphs drawn so far.

#include "platform/gdi/gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

struct Glyph {
    int advance = 0;
    // Offset of the coverage bitmap from the pen position on the baseline (top is upward).
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;
};

class FaceInstance {
public:
    ~FaceInstance();
    FaceInstance(const FaceInstance&) = delete;
    FaceInstance& operator=(const FaceInstance&) = delete;

    // The face for a logical font; null only when no font file at all can be opened.
    static std::shared_ptr<FaceInstance> open(const LOGFONTW& font);

    const Glyph& glyph(char32_t code_point);

    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int height() const { return m_ascent + m_descent; }
    int internal_leading() const { return m_internal_leading; }
    int average_width() const { return m_average_width; }
    int max_width() const { return m_max_width; }
    int weight() const { return m_weight; }
    bool italic() const { return m_italic; }
    bool underline() const { return m_underline; }
    int underline_offset() const { return m_underline_offset; }
    int underline_thickness() const { return m_underline_thickness; }
    const std::string& family() const { return m_family; }

private:
    struct Impl;
    explicit FaceInstance(std::unique_ptr<Impl> impl);
    Glyph render(char32_t code_point);

    std::unique_ptr<Impl> m_impl;
    std::vector<Glyph> low;
    std::vector<bool> low_ready;
    std::unordered_map<char32_t, Glyph> high;
    int m_ascent = 0;
    int m_descent = 0;
    int m_internal_leading = 0;
    int m_average_width = 0;
    int m_max_width = 0;
    int m_weight = FW_NORMAL;
    bool m_italic = false;
    bool m_underline = false;
    int m_underline_offset = 1;
    int m_underline_thickness = 1;
    std::string m_family;
};

// The code point that starts at unit i of a UTF-16 text, and how many units it takes.
char32_t code_point_at(const char16_t* text, int count, int i, int& units);

} // namespace platform
