#pragma once

// Fonts: shared handles to GDI fonts made from a description.

#include "gui/graphics/pair.h"
#include "platform/gdi/gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

struct FontDesc {
    int size = 12;
    // The skin loader passes 1 << its scale shift.
    int multiplier = 1;
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::u16string face = u"Tahoma";

    // 12 point Tahoma, no styles.
    explicit FontDesc(int multiplier = 1)
        : multiplier(multiplier)
    {
    }
    FontDesc(std::u16string face, int size, int multiplier)
        : size(size)
        , multiplier(multiplier)
        , face(std::move(face))
    {
    }

    // "size bold italic underline face": four integers separated by white space, then the rest
    // as the face name. Numbers too long for an int saturate. False when a number is missing;
    // the description may then be partly changed. The multiplier is not touched.
    bool parse(std::u16string_view text);

    friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

// The logical font height GDI is asked for: minus the pixel height of size x multiplier.
int logical_font_height(int size, int multiplier);

class FontRep {
public:
    explicit FontRep(const FontDesc& desc);
    ~FontRep();
    FontRep(const FontRep&) = delete;
    FontRep& operator=(const FontRep&) = delete;

    platform::HFONT handle() const { return gdi_font; }
    const FontDesc& desc() const { return description; }
    int descent() const { return font_descent; }
    int height() const { return font_height; }
    int internal_leading() const { return font_internal_leading; }

private:
    void read_metrics();

    platform::HFONT gdi_font = nullptr;
    FontDesc description;
    int font_descent = 0;
    int font_height = 0;
    int font_internal_leading = 0;
};

class Font {
public:
    // A share of the process-wide empty font (size 0, no GDI font).
    Font();
    explicit Font(const FontDesc& desc);

    const FontRep& rep() const { return *font_rep; }
    const FontDesc& desc() const { return font_rep->desc(); }
    platform::HFONT handle() const { return font_rep->handle(); }
    int height() const { return font_rep->height(); }
    int descent() const { return font_rep->descent(); }
    int internal_leading() const { return font_rep->internal_leading(); }
    bool same_rep(const Font& other) const { return font_rep == other.font_rep; }

    // (width of the text, the font's height). With extents and a non-empty text, extents
    // receives for every UTF-16 unit the width of the text up to and including it.
    Pair measure(std::u16string_view text, int max_width = -1, std::vector<int>* extents = nullptr) const;

private:
    std::shared_ptr<const FontRep> font_rep;
};

} // namespace gui
