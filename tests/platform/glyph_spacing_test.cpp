/*
 * Checks that letters at a small size stand as far apart as the face's design asks, and that text
 * is painted where it was measured. The expected side bearings come straight from the font file
 * through FreeType, while the actual ones are read back from pixels painted by the platform's GDI
 * calls. Measuring a word gives the start of each letter, and those starts place single letters on
 * canvases of their own. The pixels then answer two questions: whether the pieced word equals the
 * whole one, and how wide the gap between neighbours is.
 */
#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"

#include <algorithm>
#include <ft2build.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include FT_FREETYPE_H

using namespace platform;

namespace {

constexpr int em = 11;

LOGFONTW tahoma()
{
    LOGFONTW desc;
    // A negative height asks for the em size itself, while a positive one would include the
    // internal leading and give smaller letters.
    desc.lfHeight = -em;
    desc.lfWeight = FW_NORMAL;
    const std::u16string face = u"Tahoma";
    std::copy(face.begin(), face.end(), desc.lfFaceName);
    return desc;
}

// A letter's side bearings in the face's own design, unhinted, in pixels at the em size.
struct Bearings {
    double left = 0;
    double right = 0;
};

std::vector<Bearings> design_bearings(const std::string& file, std::u16string_view word)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    std::vector<Bearings> out;
    // A file that cannot be opened leaves the result empty, which the caller notices by comparing
    // its size with the word's.
    if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
        // Turns font units into pixels: in a face of 2048 units per em, 186 units come to 186 * 11
        // / 2048, just under one pixel.
        const double scale = static_cast<double>(em) / face->units_per_EM;
        for (char16_t letter : word) {
            FT_Load_Char(face, letter, FT_LOAD_NO_SCALE);
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            // The right bearing is what remains of the advance after the left bearing and the ink:
            // advance 10, left 1 and width 7 leave 2.
            out.push_back({m.horiBearingX * scale, (m.horiAdvance - m.horiBearingX - m.width) * scale});
        }
    }
    // Closing the library also releases the face opened from it.
    FT_Done_FreeType(library);
    return out;
}

struct Canvas {
    std::unique_ptr<GdiSurface> surface;
    HFONT font = nullptr;

    Canvas(int width, int height, const LOGFONTW& desc)
        : surface(create_gdi_surface(width, height))
        , font(CreateFontIndirect(&desc))
    {
        // The paper must be white before drawing, because coverage is later read as the distance
        // from white.
        for (int y = 0; y < height; ++y)
            std::fill_n(surface->row(y), width, 0xFFFF);
        SelectObject(surface->dc(), font);
        SetBkMode(surface->dc(), TRANSPARENT);
        SetTextColor(surface->dc(), RGB(0, 0, 0));
    }
    ~Canvas() { DeleteObject(font); }

    void draw(std::u16string_view text, int x)
    {
        // The rectangle starts at the pen position, and without clipping a letter may still reach
        // left of it.
        RECT rect {x, 0, surface->width(), surface->height()};
        DrawText(surface->dc(), text.data(), static_cast<int>(text.size()), &rect,
            DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }

    // Where the ink begins and ends, to a fraction of a pixel: a column partly covered counts
    // for the share its darkest pixel is covered (black on white).
    std::pair<double, double> ink_edges() const
    {
        std::vector<double> columns(static_cast<std::size_t>(surface->width()));
        for (int y = 0; y < surface->height(); ++y)
            for (int x = 0; x < surface->width(); ++x) {
                // Green has six bits, the finest scale in a 5-6-5 pixel: 63 is bare paper and
                // gives 0, 21 gives 0.67, and 0 is full ink and gives 1.
                const double cover = (63 - ((surface->row(y)[x] >> 5) & 0x3F)) / 63.0;
                columns[static_cast<std::size_t>(x)] = std::max(columns[static_cast<std::size_t>(x)], cover);
            }
        int first = 0, last = surface->width() - 1;
        while (first <= last && columns[static_cast<std::size_t>(first)] == 0)
            ++first;
        while (last >= first && columns[static_cast<std::size_t>(last)] == 0)
            --last;
        // With a cover of 0.25 at both ends, first column 3 and last column 9 give edges 3.75 and
        // 9.25; full cover would give 3 and 10.
        return {first + 1 - columns[static_cast<std::size_t>(first)],
            last + columns[static_cast<std::size_t>(last)]};
    }

    bool same_pixels(const Canvas& other) const
    {
        for (int y = 0; y < surface->height(); ++y)
            if (!std::equal(surface->row(y), surface->row(y) + surface->width(), other.surface->row(y)))
                return false;
        return true;
    }
};

} // namespace

// Words at 11 pixels used to show gaps inside them ("hom e", "Ow ner", "M enu"): the hinter
// widened every advance to the stems it had snapped.
TEST(GlyphSpacing, letters_keep_the_face_spacing_and_are_drawn_where_measured)
{
    const auto face = FaceInstance::open(tahoma());
    ASSERT_TRUE(face);
    ASSERT_EQ(face->family(), "Tahoma");
    for (const std::u16string word : {u"home", u"Owner", u"Menu"}) {
        const std::vector<Bearings> design = design_bearings(face->file(), word);
        ASSERT_EQ(design.size(), word.size());
        Canvas whole(80, 20, tahoma()), pieced(80, 20, tahoma());
        std::vector<int> extents(word.size());
        SIZE size;
        // With no fit count requested the width limit does not apply, so an extent is filled in
        // for each letter.
        GetTextExtentExPoint(whole.surface->dc(), word.data(), static_cast<int>(word.size()), -1, nullptr,
            extents.data(), &size);
        whole.draw(word, 0);

        std::vector<std::pair<double, double>> ink;
        for (std::size_t i = 0; i < word.size(); ++i) {
            // Extents add up from the start of the word, so the one before a letter is where that
            // letter begins.
            const int x = i == 0 ? 0 : extents[i - 1];
            // A fresh canvas for each letter keeps its neighbours' ink out of the edges, while the
            // pieced canvas collects them all.
            Canvas alone(80, 20, tahoma());
            alone.draw(word.substr(i, 1), x);
            ink.push_back(alone.ink_edges());
            pieced.draw(word.substr(i, 1), x);
        }
        EXPECT_TRUE(whole.same_pixels(pieced)) << "each letter is drawn at its measured extent";
        for (std::size_t i = 1; i < word.size(); ++i) {
            const double gap = ink[i].first - ink[i - 1].second;
            // Two neighbours are separated by the right bearing of the first plus the left bearing
            // of the second. The design is unhinted, so the drawn gap may differ by up to a pixel.
            const double own = design[i - 1].right + design[i].left;
            EXPECT_NEAR(gap, own, 1.0) << std::string(word.begin() + i - 1, word.begin() + i + 1);
        }
    }
}
