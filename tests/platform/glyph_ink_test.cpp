/*
 * Checks that the glyph drawing code, which works on blocks of pixels, gives bit for bit the
 * 16-bit pixels of a simple reference blend. Most tests fill a surface with seeded random
 * backgrounds, work out the expected pixels with the one-at-a-time blend, run the real drawing and
 * compare row by row. The checks climb from single blends and rows through glyphs and gathered
 * sheets to whole lines of text drawn through GDI. The choice of processor build is global state,
 * so a scope object sets it and puts it back. Generators have fixed seeds, and the tests that loop
 * over builds reseed for each one, so every build meets the same cases.
 */
#include "platform/gdi/glyph_ink.h"

#include "platform/gdi/font_engine.h"
#include "platform/gdi/surface.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The lowest green bit in the 5-6-5 layout: green is shifted up by 5, and 1 << 5 is 0x20.
constexpr std::uint16_t text_bit = 0x20;

// The blend one pixel at a time, as the text was drawn before blocks: the rule the wide path
// must keep to the bit.
std::uint16_t one_pixel(std::uint16_t d, int a, COLORREF c)
{
    // A COLORREF holds red in its low byte and blue in its third, while the 16-bit pixel has red
    // on top. The shifts drop 3, 2 and 3 low bits, so RGB(0, 0, 255) becomes 0x001F.
    const int red = static_cast<int>(c & 0xFF) >> 3, green = static_cast<int>((c >> 8) & 0xFF) >> 2,
              blue = static_cast<int>((c >> 16) & 0xFF) >> 3;
    const auto colour = static_cast<std::uint16_t>((red << 11) | (green << 5) | blue);
    if (a == 0)
        return d;
    // The key marks a pixel rather than a colour, so it is never mixed: coverage 128 and up
    // replaces it, anything less leaves it. This test has to come before the mix, or the key's own
    // bits would bleed into the glyph edges.
    if (d == key_colour)
        return a >= 128 ? colour : d;
    if (a == 255)
        return colour;
    const int dr = d >> 11, dg = (d >> 5) & 0x3F, db = d & 0x1F;
    // Adding 127 before the division rounds to the nearest step instead of down. Blue 31 over 0 at
    // coverage 64 gives (0 + 1984 + 127) / 255 = 8; without the 127 it would be 7.
    const int r = (dr * (255 - a) + red * a + 127) / 255;
    const int g = (dg * (255 - a) + green * a + 127) / 255;
    const int b = (db * (255 - a) + blue * a + 127) / 255;
    return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
}

// Backgrounds as the text meets them: plain colours, the key, pixels carrying the text bit.
std::uint16_t background_pixel(std::mt19937& random)
{
    // The special values get three of five draws because a uniform 16-bit draw would hit the key
    // or pure white only about once in 65536 pixels.
    switch (random() % 5) {
    case 0:
        return key_colour;
    case 1:
        return static_cast<std::uint16_t>((random() & 0xFFFF) | text_bit);
    case 2:
        return 0xFFFF;
    default:
        return static_cast<std::uint16_t>(random() & 0xFFFF);
    }
}

// A third of the draws come from the values where the blend changes its rule: 0 leaves the pixel,
// 127 and 128 lie on either side of the key's threshold, and 255 is solid. The rest are uniform
// over 0 to 255.
int coverage_value(std::mt19937& random)
{
    constexpr int edges[] = {0, 1, 127, 128, 254, 255};
    return random() % 3 == 0 ? edges[random() % 6] : static_cast<int>(random() % 256);
}

LOGFONTW font_of(const char16_t* face, int pixels, LONG weight, BYTE italic)
{
    LOGFONTW desc;
    // A negative height asks GDI for the character height rather than the height of the whole
    // cell.
    desc.lfHeight = -pixels;
    desc.lfWeight = weight;
    desc.lfItalic = italic;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        desc.lfFaceName[i] = face[i];
    return desc;
}

// Every build this processor runs, the plain reference first.
std::vector<GlyphIsa> builds()
{
    std::vector<GlyphIsa> isas {GlyphIsa::plain};
    // The comparison relies on the enumerators being ordered from plain upwards, so that a
    // processor whose best is avx512 also runs avx2.
    for (GlyphIsa isa : {GlyphIsa::avx2, GlyphIsa::avx512})
        if (isa <= best_glyph_isa())
            isas.push_back(isa);
    return isas;
}

// Selects a build for the length of a scope. A failed ASSERT returns early from the test body, and
// the destructor still runs then, so a failure can't leave a slower build selected for the tests
// that follow. The destructor selects the best build, not the one in force before, so these scopes
// must not be nested. Copying is deleted because a copy's destructor would end the selection
// early.
class ScopedGlyphIsa {
public:
    explicit ScopedGlyphIsa(GlyphIsa isa) { set_glyph_isa(isa); }
    ~ScopedGlyphIsa() { set_glyph_isa(best_glyph_isa()); }
    ScopedGlyphIsa(const ScopedGlyphIsa&) = delete;
    ScopedGlyphIsa& operator=(const ScopedGlyphIsa&) = delete;
};

// A glyph of the given box with random coverage, laid out as the font engine lays it out.
Glyph random_glyph(std::mt19937& random, int width, int rows)
{
    Glyph g;
    g.width = width;
    g.rows = rows;
    g.left = static_cast<int>(random() % 5) - 2;
    g.top = rows - static_cast<int>(random() % 3);
    // Rounds the row length up to whole blocks: with a block of 8, width 9 gives pitch 16 and
    // width 8 stays 8. The cells between width and pitch keep coverage 0.
    g.pitch = (width + GlyphInk::block - 1) / GlyphInk::block * GlyphInk::block;
    // The extra block after the last row lets a block-wide read start at any cell of that row and
    // still end inside the vector.
    g.coverage.assign(static_cast<std::size_t>(g.pitch) * rows + GlyphInk::block, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            g.coverage[static_cast<std::size_t>(y * g.pitch + x)]
                = static_cast<std::uint8_t>(coverage_value(random));
    return g;
}

} // namespace

TEST(GlyphInk, blends_each_channel_and_keeps_the_key_solid_or_absent)
{
    const GlyphInk blue(RGB(0, 0, 255));
    struct Row {
        std::uint16_t under;
        int coverage;
        std::uint16_t out;
    };
    // White under half-covered blue works out as red (31 * 127 + 127) / 255 = 15, green (63 * 127
    // + 127) / 255 = 31 and blue 31, which packs to 0x7BFF. The key rows pin the threshold at 127
    // against 128.
    for (auto [under, coverage, out] : {Row {0xFFFF, 0, 0xFFFF}, Row {0xFFFF, 255, 0x001F},
             Row {0xFFFF, 128, 0x7BFF}, Row {0x0000, 64, 0x0008}, Row {key_colour, 127, key_colour},
             Row {key_colour, 128, 0x001F}, Row {key_colour, 0, key_colour}})
        EXPECT_EQ(blue.blend(under, coverage), out) << std::hex << under << " at " << std::dec << coverage;
}

// Rows of every length, clipped or run on past their end, give the pixels of the blend one at a
// time, over the key and over pixels that carry the text bit; pixels past the end stay as they
// were whatever their coverage.
TEST(GlyphInk, rows_in_blocks_give_the_pixels_of_one_at_a_time)
{
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const COLORREF colour = RGB(random() % 256, random() % 256, random() % 256);
        const GlyphInk ink(colour);
        const int count = static_cast<int>(random() % 40);
        // Up to 11 pixels of room follow the row proper, so blocks that run past the count get
        // exercised as well as rows that stop exactly at their end.
        const int wide_end = count + static_cast<int>(random() % 12);
        // One pixel more than wide_end is allocated and compared, which catches a write just
        // beyond the permitted run. It also keeps the vectors from being empty when both lengths
        // are 0.
        std::vector<std::uint16_t> row(static_cast<std::size_t>(wide_end) + 1);
        std::vector<std::uint8_t> coverage(row.size());
        // Coverage past the count is random too, not zero, so blending a pixel there by mistake
        // would usually show.
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = background_pixel(random);
            coverage[i] = static_cast<std::uint8_t>(coverage_value(random));
        }
        std::vector<std::uint16_t> expected = row;
        for (int x = 0; x < count; ++x)
            expected[static_cast<std::size_t>(x)]
                = one_pixel(row[static_cast<std::size_t>(x)], coverage[static_cast<std::size_t>(x)], colour);
        ink.blend_row(row.data(), coverage.data(), count, wide_end);
        ASSERT_EQ(row, expected) << "round " << round << ", " << count << " pixels";
    }
}

namespace {

// Whole lines through DrawText, for faces, sizes, styles, colours, backgrounds and positions
// partly outside the surface, against laying each glyph one pixel at a time.
void draw_lines_and_compare(unsigned seed)
{
    std::mt19937 random(seed);
    const std::u16string texts[] = {u"The quick brown fox jumps over the lazy dog", u"Owner", u"jfly/\\Wave",
        u"Ärger über Öl", u"\U0001F600 x", u"0123456789:;,.", u"Menu"};
    struct Style {
        const char16_t* face;
        int pixels;
        LONG weight;
        BYTE italic;
    };
    const Style styles[] = {{u"Tahoma", 11, FW_NORMAL, 0}, {u"Tahoma", 12, FW_BOLD, 0},
        {u"Tahoma", 14, FW_NORMAL, 1}, {u"Tahoma", 42, FW_BOLD, 0}, {u"No Such Face", 16, FW_NORMAL, 0}};
    for (const Style& style : styles) {
        const LOGFONTW desc = font_of(style.face, style.pixels, style.weight, style.italic);
        // One style names a face that should not exist; opening it must still yield a usable face,
        // and the drawn text must use that same substitute.
        auto face = FaceInstance::open(desc);
        // ASSERT macros return only from the function they stand in, which must be void. A failure
        // here ends this run, but the caller goes on to the next build.
        ASSERT_TRUE(face);
        for (const std::u16string& text : texts) {
            const COLORREF colour = RGB(random() % 256, random() % 256, random() % 256);
            const int width = 20 + static_cast<int>(random() % 300), height = face->height() + 4;
            // The drawn surface needs a device context for DrawText; the expected one is plain
            // memory that only the reference blend writes.
            auto drawn = create_gdi_surface(width, height);
            auto expected = create_memory_surface(width, height);
            // The chained assignment draws one random pixel and stores it in both surfaces, so
            // they start out identical.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    drawn->row(y)[x] = expected->row(y)[x] = background_pixel(random);
            const int left = static_cast<int>(random() % 30) - 15, top = static_cast<int>(random() % 7) - 3;

            HFONT font = CreateFontIndirect(&desc);
            HGDIOBJ old = SelectObject(drawn->dc(), font);
            // In opaque mode the text would also fill the background behind its characters, which
            // the reference does not do.
            SetBkMode(drawn->dc(), TRANSPARENT);
            SetTextColor(drawn->dc(), colour);
            RECT rect {left, top, left + width, top + height};
            DrawText(
                drawn->dc(), text.data(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_NOPREFIX);
            // The old font goes back first, because a GDI font must not be deleted while it is
            // selected into a device context.
            SelectObject(drawn->dc(), old);
            DeleteObject(font);

            // DrawText clips to its rectangle as well as to the surface, so the reference uses the
            // overlap. With width 100, left -15 gives columns 0 to 84 and left 14 gives columns 14
            // to 99.
            const int clip_left = std::max(0, left), clip_top = std::max(0, top);
            const int clip_right = std::min(width, left + width),
                      clip_bottom = std::min(height, top + height);
            const int baseline = top + face->ascent();
            int pen = left;
            for (std::size_t i = 0; i < text.size(); ++i) {
                int units = 1;
                const Glyph& g = face->glyph(
                    code_point_at(text.data(), static_cast<int>(text.size()), static_cast<int>(i), units));
                // A code point outside the basic plane takes two UTF-16 units, as the emoji does.
                // Skipping units - 1 here and letting the loop add the last one keeps the low
                // surrogate from being drawn as a glyph of its own.
                i += static_cast<std::size_t>(units - 1);
                // The glyph's top counts upwards from the baseline: baseline 11 and top 9 put its
                // first row at 2. Clipping the loop bounds beforehand keeps the coverage index
                // below within the glyph.
                for (int y = std::max(clip_top, baseline - g.top);
                     y < std::min(clip_bottom, baseline - g.top + g.rows); ++y)
                    for (int x = std::max(clip_left, pen + g.left);
                         x < std::min(clip_right, pen + g.left + g.width); ++x) {
                        const int a = g.coverage[static_cast<std::size_t>(y - (baseline - g.top)) * g.pitch
                            + (x - pen - g.left)];
                        // The blend reads the expected surface itself, so where neighbouring
                        // glyphs overlap the later one goes over the result of the earlier one.
                        // Text order therefore matters.
                        expected->row(y)[x] = one_pixel(expected->row(y)[x], a, colour);
                    }
                // The pen moves on even when the glyph was wholly clipped, or the visible ones
                // after it would shift.
                pen += g.advance;
            }
            // The message narrows each UTF-16 unit to a char, so umlauts and the emoji may print
            // garbled; the comparison is not affected.
            for (int y = 0; y < height; ++y)
                ASSERT_TRUE(std::equal(drawn->row(y), drawn->row(y) + width, expected->row(y)))
                    << "row " << y << " of \"" << std::string(text.begin(), text.end()) << "\" at "
                    << style.pixels;
        }
    }
}

} // namespace

// Whole lines through DrawText, in every build, give the pixels of laying each glyph one pixel
// at a time.
TEST(GlyphInk, drawn_lines_give_the_pixels_of_one_glyph_pixel_at_a_time)
{
    for (GlyphIsa isa : builds()) {
        ScopedGlyphIsa scope(isa);
        // The assertions sit in a helper that does not know the build, so the trace adds it to
        // their messages.
        SCOPED_TRACE(static_cast<int>(isa));
        draw_lines_and_compare(11);
    }
}

// Glyphs of every width up to five blocks and up to eleven rows, clipped on every side and
// reaching the surface's right edge, give in every build the pixels of the blend one at a time,
// and leave every pixel outside the clip as it was.
TEST(GlyphInk, every_build_gives_the_pixels_of_one_at_a_time_for_every_clip_and_width)
{
    for (GlyphIsa isa : builds()) {
        ScopedGlyphIsa scope(isa);
        std::mt19937 random(5);
        for (int round = 0; round < 1500; ++round) {
            const COLORREF colour = RGB(random() % 256, random() % 256, random() % 256);
            const GlyphInk ink(colour);
            // Cycling the width with the round visits each of 1 to 40 at least 37 times in 1500
            // rounds, rather than leaving it to chance.
            const Glyph g = random_glyph(random, 1 + round % 40, 1 + static_cast<int>(random() % 11));
            const int width = 1 + static_cast<int>(random() % 48),
                      height = 1 + static_cast<int>(random() % 14);
            auto surface = create_memory_surface(width, height);
            ASSERT_TRUE(surface);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    surface->row(y)[x] = background_pixel(random);
            RECT clip {
                static_cast<LONG>(random() % width), static_cast<LONG>(random() % height), width, height};
            // The clip is never empty: with width 10 and left 7 the remainder is 0 to 2, so the
            // right edge falls from 8 to 10.
            if (random() % 2)
                clip.right = clip.left + 1 + static_cast<LONG>(random() % (width - clip.left));
            if (random() % 2)
                clip.bottom = clip.top + 1 + static_cast<LONG>(random() % (height - clip.top));
            // The pen ranges from -8 to width - 1 and the baseline from -2 to height + rows - 3,
            // so glyphs hang over every edge and some miss the surface or the clip altogether.
            const int pen = static_cast<int>(random() % (width + 8)) - 8;
            const int baseline = static_cast<int>(random() % (height + g.rows)) - 2;

            // The expected pixels must be collected before the draw, which blends into the surface
            // in place. They lie row after row, so row y starts at y * width.
            std::vector<std::uint16_t> expected;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Goes from the surface back to the glyph's own cell. The coverage is indexed
                    // only when the inside test holds, so negative gx or gy never reach it.
                    const int gx = x - (pen + g.left), gy = y - (baseline - g.top);
                    const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom
                        && gx >= 0 && gx < g.width && gy >= 0 && gy < g.rows;
                    const std::uint16_t d = surface->row(y)[x];
                    expected.push_back(inside
                            ? one_pixel(d, g.coverage[static_cast<std::size_t>(gy * g.pitch + gx)], colour)
                            : d);
                }
            ink.glyph(*surface, clip, g, pen, baseline);
            for (int y = 0; y < height; ++y)
                ASSERT_TRUE(std::equal(surface->row(y), surface->row(y) + width,
                    expected.begin() + static_cast<std::ptrdiff_t>(y) * width))
                    << "build " << static_cast<int>(isa) << ", round " << round << ", row " << y;
        }
    }
}

// Sheets of every width and height, with pixels that several glyphs share, clipped on every
// side and shifted onto another surface, give in every build the pixels of the blend one at a
// time; with a flag, exactly the pixels the blends changed take it. Each sheet goes with its
// coverage alone and again with the weights a gathered sheet also has.
TEST(GlyphInk, sheets_give_the_pixels_of_one_at_a_time_and_flag_only_what_changed)
{
    for (GlyphIsa isa : builds())
        for (bool weighed : {false, true}) {
            ScopedGlyphIsa scope(isa);
            std::mt19937 random(13);
            for (int round = 0; round < 1500; ++round) {
                const COLORREF colour = RGB(random() % 256, random() % 256, random() % 256);
                const GlyphInk ink(colour);
                CoverageSheet sheet;
                const LONG left = static_cast<LONG>(random() % 6), top = static_cast<LONG>(random() % 4);
                // Widths run through 1 to 70 in turn and heights are 1 to 12, at an origin that
                // need not be 0, so box coordinates and coverage indexes differ.
                sheet.box = {left, top, left + 1 + static_cast<LONG>(round % 70),
                    top + 1 + static_cast<LONG>(random() % 12)};
                for (int i = 0; i < sheet.width() * (sheet.box.bottom - sheet.box.top); ++i)
                    sheet.coverage.push_back(
                        static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : coverage_value(random)));
                for (int k = static_cast<int>(random() % 4); k > 0; --k) {
                    SharedPixel pixel {sheet.box.left + static_cast<int>(random() % sheet.width()),
                        sheet.box.top + static_cast<int>(random() % (sheet.box.bottom - sheet.box.top))};
                    const auto at = static_cast<std::size_t>(
                        (pixel.y - sheet.box.top) * sheet.width() + pixel.x - sheet.box.left);
                    // Skips cells that no glyph covers, and also cells picked earlier in this
                    // loop, since those were zeroed below. No pixel can thus appear twice in the
                    // shared list.
                    if (sheet.coverage[at] == 0)
                        continue;
                    // The limit is drawn anew on each pass. Counts 0 and 1 always pass, 2 passes
                    // about two times in three, 3 one time in three and 4 never, so a shared pixel
                    // ends up with two to four covers.
                    for (pixel.count = 0; pixel.count < 2 + static_cast<int>(random() % 3); ++pixel.count)
                        pixel.coverage[pixel.count] = static_cast<std::uint8_t>(coverage_value(random));
                    // The sheet's own cell must be 0, or the pixel would be blended once from the
                    // sheet and again from its list.
                    sheet.coverage[at] = 0;
                    sheet.shared.push_back(pixel);
                }
                // Weights are made one for each coverage cell and only after the shared cells are
                // zeroed; made earlier, they would still carry the old coverage of those pixels.
                if (weighed)
                    std::transform(sheet.coverage.begin(), sheet.coverage.end(),
                        std::back_inserter(sheet.weights), glyph_weights);
                RECT clip = sheet.box;
                // On a narrow sheet the clip can come out empty or reversed: a sheet from 2 to 3
                // may get left 5 and right 0. Nothing may be drawn then, and the inside test below
                // agrees.
                if (random() % 2)
                    clip = {left + static_cast<LONG>(random() % 4), top + static_cast<LONG>(random() % 3),
                        sheet.box.right - static_cast<LONG>(random() % 4),
                        sheet.box.bottom - static_cast<LONG>(random() % 3)};
                const POINT shift {static_cast<LONG>(random() % 5), static_cast<LONG>(random() % 3)};
                const std::uint16_t flag = random() % 2 ? text_bit : 0;
                // The shift is at most 4 columns and 2 rows, so the shifted sheet always fits,
                // with at least 4 columns and 1 row beyond it to reveal stray writes.
                const int width = sheet.box.right + 8, height = sheet.box.bottom + 3;
                auto surface = create_memory_surface(width, height);
                ASSERT_TRUE(surface);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        surface->row(y)[x] = background_pixel(random);

                std::vector<std::uint16_t> expected;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        const int sx = x - shift.x, sy = y - shift.y;
                        const bool inside = sx >= std::max(clip.left, sheet.box.left)
                            && sx < std::min(clip.right, sheet.box.right)
                            && sy >= std::max(clip.top, sheet.box.top)
                            && sy < std::min(clip.bottom, sheet.box.bottom);
                        const std::uint16_t d = surface->row(y)[x];
                        std::uint16_t out
                            = inside ? one_pixel(d, sheet.row(sy)[sx - sheet.box.left], colour) : d;
                        // A shared pixel has coverage 0 in the sheet, so the step above left it
                        // alone; its covers now go on one after another, each over the result of
                        // the last.
                        for (const SharedPixel& pixel : sheet.shared)
                            if (inside && pixel.x == sx && pixel.y == sy)
                                for (int k = 0; k < pixel.count; ++k)
                                    out = one_pixel(out, pixel.coverage[k], colour);
                        // The flag depends on the final value, not on coverage: white text over
                        // 0xFFFF, or coverage 127 over the key, changes nothing and takes no flag.
                        // It is added after the last blend, so covers of a shared pixel never mix
                        // with it.
                        expected.push_back(out == d ? d : static_cast<std::uint16_t>(out | flag));
                    }
                ink.sheet(*surface, clip, sheet, shift, flag);
                for (int y = 0; y < height; ++y)
                    ASSERT_TRUE(std::equal(surface->row(y), surface->row(y) + width,
                        expected.begin() + static_cast<std::ptrdiff_t>(y) * width))
                        << "build " << static_cast<int>(isa) << (weighed ? " weighed" : "") << ", round "
                        << round << ", row " << y;
            }
        }
}

// Glyphs gather into one sheet, and a pixel that several cover is kept apart with their covers
// in order; more covers of one pixel than a shared pixel holds refuse the sheet.
TEST(GlyphInk, glyphs_gather_into_a_sheet_with_the_pixels_they_share_kept_apart_in_order)
{
    // Builds a one-row glyph whose top of 1 puts it in row 0 when the baseline is 1. The second
    // block of zeros is the spare one after the last row.
    auto glyph = [](int width, std::vector<std::uint8_t> cells) {
        Glyph g;
        g.width = width;
        g.rows = 1;
        g.top = 1;
        g.pitch = GlyphInk::block;
        g.coverage.assign(2 * GlyphInk::block, 0);
        std::copy(cells.begin(), cells.end(), g.coverage.begin());
        return g;
    };
    const Glyph first = glyph(3, {10, 20, 0}), second = glyph(3, {0, 30, 40}), third = glyph(2, {50, 60});
    const RECT box {0, 0, 8, 1}, clip {0, 0, 8, 4};
    CoverageSheet sheet;
    // The first two boxes overlap in column 2, but both have coverage 0 there. Overlapping boxes
    // alone share nothing; a pixel is shared only when two glyphs really cover it.
    const PlacedGlyph touching[] = {{&first, 0}, {&second, 2}, {&third, 6}};
    ASSERT_TRUE(gather_glyphs(clip, touching, 3, 1, box, sheet));
    EXPECT_EQ(sheet.coverage, (std::vector<std::uint8_t> {10, 20, 0, 30, 40, 0, 50, 60}));
    EXPECT_TRUE(sheet.shared.empty());

    auto covers = [](const SharedPixel& pixel) {
        return std::vector<int>(pixel.coverage, pixel.coverage + pixel.count);
    };
    // Column 1 gets 30, 20 and 50 in the order the glyphs are placed. Column 2 gets 40 and 60, as
    // the first glyph's 0 there does not count as a cover, and column 0 has only the 10.
    const PlacedGlyph sharing[] = {{&second, 0}, {&first, 0}, {&third, 1}};
    // The sheet still holds the previous result, so gathering must replace its contents rather
    // than add to them.
    ASSERT_TRUE(gather_glyphs(clip, sharing, 3, 1, box, sheet));
    EXPECT_EQ(sheet.coverage, (std::vector<std::uint8_t> {10, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(sheet.shared.size(), 2u);
    EXPECT_EQ(covers(sheet.shared[0]), (std::vector<int> {30, 20, 50}));
    EXPECT_EQ(covers(sheet.shared[1]), (std::vector<int> {40, 60}));
    // Outside the clip the glyphs draw nothing, so they share nothing there.
    ASSERT_TRUE(gather_glyphs({2, 0, 8, 4}, sharing, 2, 1, {2, 0, 8, 1}, sheet));
    // Only the first two glyphs are passed. Column 1, which they share, is cut off, and in column
    // 2 just one of them has coverage.
    EXPECT_TRUE(sheet.shared.empty());

    // Five glyphs at one pen position put five covers on column 0 and five on column 1, more than
    // a shared pixel takes.
    const PlacedGlyph crowded[] = {{&first, 0}, {&first, 0}, {&first, 0}, {&first, 0}, {&first, 0}};
    EXPECT_FALSE(gather_glyphs(clip, crowded, 5, 1, box, sheet));
}
