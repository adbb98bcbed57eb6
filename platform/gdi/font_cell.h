#pragma once

// The cell of a line of text: the em its glyphs are drawn at and how far the line reaches above
// and below its baseline, in pixels.

#include "platform/types.h"

#include <ft2build.h>
#include <span>
#include FT_FREETYPE_H

namespace platform {

struct Glyph;

struct FontCell {
    int em = 12;
    int ascent = 0;
    int descent = 0;

    int height() const { return ascent + descent; }
    // Grows the cell to the rows the glyph inks, drawn on its baseline.
    void hold(const Glyph& glyph);
};

// The cell the device's GDI gives a logical height on a face: its Windows ascent and descent
// rounded to pixels at the em. A negative height is the em, a positive one the whole cell,
// zero the default em.
FontCell device_cell(FT_Face face, LONG height);

// The letters of the device's Western code page (Windows-1252). The tables of a face describe
// them, but this host hints its glyphs otherwise than the device does, and the face's own
// accented capitals may reach past its tables, so every cell is grown to hold their ink.
std::span<const char32_t> western_letters();

} // namespace platform
