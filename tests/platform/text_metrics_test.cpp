#include "platform/gdi/font_cell.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

#include <algorithm>
#include <ft2build.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

using namespace platform;

namespace {

LOGFONTW font_of(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE italic = 0)
{
    LOGFONTW desc;
    desc.lfHeight = height;
    desc.lfWeight = weight;
    desc.lfItalic = italic;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        desc.lfFaceName[i] = face[i];
    return desc;
}

TEXTMETRICW metrics_of(const LOGFONTW& desc)
{
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontIndirect(&desc);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics;
    EXPECT_TRUE(GetTextMetrics(dc, &metrics));
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return metrics;
}

// The vertical values of a face's tables, read from its file.
struct Tables {
    int units_per_em = 0;
    int win_ascent = 0;
    int win_descent = 0;
    int typo_ascender = 0;
};

Tables tables_of(const std::string& file)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    Tables tables;
    if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
        tables.units_per_em = face->units_per_EM;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
            tables = {face->units_per_EM, os2->usWinAscent, os2->usWinDescent, os2->sTypoAscender};
    }
    FT_Done_FreeType(library);
    return tables;
}

} // namespace

// The cell is the face's Windows ascent and descent rounded at the em, as the device takes it,
// and not the typographic ascent that FreeType reports for Tahoma, below the marks of its
// capitals. Where this host's glyphs of a Western letter reach further, the cell holds them.
TEST(TextMetrics, the_cell_is_the_windows_ascent_and_descent_grown_to_the_ink_of_the_letters)
{
    struct Face {
        const char16_t* name;
        Tables tables;
    };
    struct Row {
        const char16_t* face;
        LONG height;
        LONG ascent;
        LONG descent;
        LONG cell;
        LONG internal_leading;
    };
    for (const Face& face :
        {Face {u"Tahoma", {2048, 2049, 423, 1566}}, Face {u"No Such Face", {2048, 1901, 483, 1556}}}) {
        const auto opened = FaceInstance::open(font_of(face.name, -11));
        ASSERT_TRUE(opened);
        const Tables tables = tables_of(opened->file());
        ASSERT_EQ(tables.units_per_em, face.tables.units_per_em) << opened->file();
        ASSERT_EQ(tables.win_ascent, face.tables.win_ascent) << opened->file();
        ASSERT_EQ(tables.win_descent, face.tables.win_descent) << opened->file();
        ASSERT_EQ(tables.typo_ascender, face.tables.typo_ascender) << opened->file();
    }
    const Row rows[] = {
        // 2049 and 423 at 15 pixels are 15.0 and 3.1.
        {u"Tahoma", -15, 15, 3, 18, 3},
        // 11.0 and 2.3; the grave of À reaches 12 pixels up.
        {u"Tahoma", -11, 12, 2, 14, 3},
        // 12.0 and 2.5; the dots of Ü reach 13 up, g and j 3 down.
        {u"Tahoma", -12, 13, 3, 16, 4},
        {u"Tahoma", -14, 15, 3, 18, 4},
        // 42.0 and 8.7; g reaches 10 down.
        {u"Tahoma", -42, 44, 10, 54, 12},
        // A positive height is the cell: 13 of 2472 units make an em of 11.
        {u"Tahoma", 13, 12, 2, 14, 3},
        // DejaVu Sans: 1901 and 483 at 11 pixels are 10.2 and 2.6, at 16 pixels 14.9 and 3.8.
        {u"No Such Face", -11, 10, 3, 13, 2},
        {u"No Such Face", -16, 15, 4, 19, 3},
    };
    for (const Row& row : rows) {
        const TEXTMETRICW metrics = metrics_of(font_of(row.face, row.height));
        const std::string name
            = std::string(row.face[0] == u'T' ? "Tahoma" : "fallback") + " at " + std::to_string(row.height);
        EXPECT_EQ(metrics.tmAscent, row.ascent) << name;
        EXPECT_EQ(metrics.tmDescent, row.descent) << name;
        EXPECT_EQ(metrics.tmHeight, row.cell) << name;
        EXPECT_EQ(metrics.tmInternalLeading, row.internal_leading) << name;
    }
}

// Only the letters whose outlines reach past the cell are drawn to grow it: every Western
// letter's ink, drawn, still lies inside the cell, at every size and style.
TEST(TextMetrics, no_western_letter_inks_past_the_cell)
{
    for (const char16_t* face : {u"Tahoma", u"No Such Face"})
        for (const LONG height : {-6, -7, -8, -9, -10, -11, -12, -13, -14, -16, -18, -21, -24, -32, -48, 15})
            for (const LONG weight : {FW_NORMAL, FW_BOLD})
                for (const BYTE italic : {0, 1}) {
                    const auto opened = FaceInstance::open(font_of(face, height, weight, italic));
                    ASSERT_TRUE(opened);
                    FontCell cell {0, opened->ascent(), opened->descent()};
                    for (const char32_t letter : western_letters())
                        cell.hold(opened->glyph(letter));
                    EXPECT_EQ(cell.ascent, opened->ascent())
                        << opened->file() << " at " << height << " weight " << weight << " italic "
                        << int(italic);
                    EXPECT_EQ(cell.descent, opened->descent())
                        << opened->file() << " at " << height << " weight " << weight << " italic "
                        << int(italic);
                }
}

// The review found the dots of a capital Ü cut off at 12 pixels: the line box of a text is the
// font's height and its baseline lay at an ascent below them.
TEST(TextMetrics, letters_with_marks_keep_all_their_ink_in_a_line_box_of_the_font_height)
{
    struct Style {
        LONG weight;
        BYTE italic;
    };
    const std::u16string words[] = {u"\u00DC", u"\u00C5", u"\u00C9", u"\u00C0\u00C8\u00D2", u"gjpy\u00C7"};
    for (const char16_t* face : {u"Tahoma", u"No Such Face"})
        for (const LONG pixels : {10, 11, 12, 14, 15, 19, 21, 24, 29, 42, 85})
            for (const Style style : {Style {FW_NORMAL, 0}, Style {FW_BOLD, 0}, Style {FW_NORMAL, 1}}) {
                const LOGFONTW desc = font_of(face, -pixels, style.weight, style.italic);
                const TEXTMETRICW metrics = metrics_of(desc);
                const int line = metrics.tmHeight;
                const int width = 4 * pixels;
                auto surface = create_gdi_surface(width, 3 * line);
                ASSERT_TRUE(surface);
                HFONT font = CreateFontIndirect(&desc);
                HGDIOBJ old = SelectObject(surface->dc(), font);
                SetBkMode(surface->dc(), TRANSPARENT);
                SetTextColor(surface->dc(), RGB(255, 255, 255));
                for (const std::u16string& word : words) {
                    for (int y = 0; y < surface->height(); ++y)
                        std::fill_n(surface->row(y), width, 0);
                    // Not clipped, so that ink past the line box would show above or below it.
                    RECT box {0, line, width, 2 * line};
                    DrawText(surface->dc(), word.data(), static_cast<int>(word.size()), &box,
                        DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
                    int inside = 0, outside = 0;
                    for (int y = 0; y < surface->height(); ++y) {
                        const int inked = static_cast<int>(std::count_if(
                            surface->row(y), surface->row(y) + width, [](auto p) { return p != 0; }));
                        (y >= line && y < 2 * line ? inside : outside) += inked;
                    }
                    EXPECT_GT(inside, 0);
                    EXPECT_EQ(outside, 0) << std::string(face[0] == u'T' ? "Tahoma" : "fallback") << " at "
                                          << pixels << " weight " << style.weight << " italic "
                                          << int {style.italic} << ", word " << (&word - words);
                }
                SelectObject(surface->dc(), old);
                DeleteObject(font);
            }
}
