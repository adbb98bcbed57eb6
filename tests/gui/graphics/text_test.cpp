/*
 * Checks font descriptions, text measuring and line drawing with real GDI fonts on 16-bit surfaces
 * in memory. The short tests draw onto a plain background and look at which columns or pixels
 * changed. The long ones fill surfaces with repeatable noise, draw a line with draw_text, draw the
 * same line directly with platform::DrawText, and want equal pixels. The rule behind them is that
 * a pixel the glyphs leave alone keeps its value, and one they change gets the new value plus
 * text_flag. Draws share a text surface that outlives each call, so some tests depend on what was
 * drawn before them.
 */
#include "gui/graphics/text.h"

#include "gui/graphics/font.h"
#include "gui/graphics/render_surface.h"
#include "platform/gdi/surface.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

using namespace gui;

namespace {

// Because the text bit is clear here, a flagged pixel can never equal the paper, whatever its
// colour, so comparing with this value finds every drawn pixel.
constexpr std::uint16_t paper = 0xFFDF; // white without the text bit
const Colour ink {0, 0, 0};

Font tahoma(int size = 12)
{
    return Font(FontDesc(u"Tahoma", size, 1));
}

// The whole surface is filled, so any later difference from the colour comes from drawing.
RenderSurface paper_surface(Pair size, std::uint16_t colour = paper)
{
    RenderSurface surface(size);
    surface.fill({0, 0}, size, SolidFillOp(colour));
    return surface;
}

// The columns holding a pixel other than the background, as [first, last].
std::pair<int, int> inked_columns(const RenderSurface& surface, std::uint16_t background = paper)
{
    // A surface without ink gives {INT_MAX, -1}, so a last column of -1 means that nothing was
    // drawn.
    int first = INT_MAX, last = -1;
    for (int y = 0; y < surface.size().y; ++y)
        for (int x = 0; x < surface.size().x; ++x)
            if (surface.view()->row(y)[x] != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// Only the size of a is read, so b must be at least as wide and as high.
bool same_pixels(const RenderSurface& a, const RenderSurface& b)
{
    for (int y = 0; y < a.size().y; ++y)
        if (!std::equal(a.view()->row(y), a.view()->row(y) + a.size().x, b.view()->row(y)))
            return false;
    return true;
}

// The size is the width and height of the rectangle, not its far corner. Text is black and sits at
// the top.
void draw(const Font& font, RenderSurface& target, std::u16string_view text, Pair position, Pair size,
    HAlign h = HAlign::left, Ellipsis e = Ellipsis::off)
{
    draw_text(font, target, ink, text, position, size, h, VAlign::top, e);
}

} // namespace

TEST(FontDesc, parses_four_numbers_and_the_rest_as_face)
{
    FontDesc a;
    // The numbers are read in the order size, bold, italic, underline, and the rest is the face.
    ASSERT_TRUE(a.parse(u"12 1 0 0 Tahoma"));
    EXPECT_EQ(a.size, 12);
    EXPECT_EQ(a.bold, 1);
    EXPECT_EQ(a.italic, 0);
    EXPECT_EQ(a.face, u"Tahoma");

    FontDesc b(2);
    // The 5 becomes an underline of 1. The spaces before the face are skipped but the one inside
    // it stays. The multiplier is not part of the string, so the 2 given to the constructor
    // survives parsing.
    ASSERT_TRUE(b.parse(u"10 0 1 5   Courier New"));
    EXPECT_EQ(b.size, 10);
    EXPECT_EQ(b.italic, 1);
    EXPECT_EQ(b.underline, 1);
    EXPECT_EQ(b.face, u"Courier New");
    EXPECT_EQ(b.multiplier, 2);

    FontDesc c;
    // Three numbers are too few, and a word in place of a number fails too. Signs are accepted,
    // and a missing face is not an error but gives an empty one.
    EXPECT_FALSE(c.parse(u"12 1 0"));
    EXPECT_FALSE(c.parse(u"12 x 0 0 Tahoma"));
    ASSERT_TRUE(c.parse(u"-3 +0 0 0"));
    EXPECT_EQ(c.size, -3);
    EXPECT_EQ(c.face, u"");
}

// Long numbers used to overflow the int they are read into.
TEST(FontDesc, long_numbers_saturate)
{
    FontDesc d;
    ASSERT_TRUE(d.parse(u"99999999999999999999 0 0 0 Tahoma"));
    EXPECT_EQ(d.size, INT_MAX);
    ASSERT_TRUE(d.parse(u"-99999999999999999999 1 0 0 Tahoma"));
    EXPECT_EQ(d.size, INT_MIN);
    // Heights come out negative, so a size too large for int ends at the lower limit and does not
    // wrap round to a positive height.
    EXPECT_EQ(logical_font_height(INT_MAX, 4), INT_MIN);
}

TEST(FontDesc, logical_heights_follow_the_small_size_table_then_the_point_rule)
{
    struct Row {
        int size;
        int multiplier;
        int height;
    };
    // GDI takes a negative height as the height of the characters rather than of the cell. These
    // rows agree with four thirds of the size, cut toward zero: 19 * 4 / 3 is 25.33 and gives -25,
    // 20 gives 26.67 and so -26. Size 10 with multiplier 2 has the height of size 20.
    for (auto [size, multiplier, height] : {Row {9, 1, -12}, Row {16, 1, -21}, Row {19, 1, -25},
             Row {20, 1, -26}, Row {10, 2, -26}, Row {0, 1, 0}})
        EXPECT_EQ(logical_font_height(size, multiplier), height) << size << "x" << multiplier;
}

TEST(Font, the_default_font_is_the_shared_empty_font)
{
    const Font a, b;
    // Fonts made without a description share one representation with a null handle, so code that
    // selects a font must allow for null.
    EXPECT_TRUE(a.same_rep(b));
    EXPECT_EQ(a.handle(), nullptr);
    EXPECT_EQ(a.desc().face, u"Empty");
    EXPECT_NE(tahoma().handle(), nullptr);
    EXPECT_GT(tahoma().height(), 10);
}

TEST(Font, measure_gives_cumulative_extents_and_the_font_height)
{
    const Font font = tahoma();
    // The 42 is a marker: measuring empty text returns width 0 with the full font height and
    // leaves the vector as it was.
    std::vector<int> extents {42};
    EXPECT_EQ(font.measure(u"", -1, &extents), (Pair {0, font.height()}));
    EXPECT_EQ(extents, std::vector<int> {42});

    const Pair whole = font.measure(u"Wave", -1, &extents);
    // The marker is gone, as the extents are replaced and not appended to. Entry i is the width of
    // the first i + 1 characters, so the last entry is the width of the whole text.
    ASSERT_EQ(extents.size(), 4u);
    EXPECT_EQ(extents.back(), whole.x);
    EXPECT_EQ(extents[0], font.measure(u"W").x);
    EXPECT_EQ(extents[1], font.measure(u"Wa").x);
    EXPECT_TRUE(std::is_sorted(extents.begin(), extents.end()));
    // A count of 10 is more than the four characters there are, and gives the same width as -1,
    // which stands for the whole text.
    EXPECT_EQ(font.measure(u"Wave", 10).x, whole.x);
}

TEST(Text, what_is_drawn_is_as_wide_as_what_is_measured)
{
    const Font font = tahoma();
    std::vector<int> extents;
    font.measure(u"Hello", -1, &extents);
    RenderSurface whole = paper_surface({80, 20});
    draw(font, whole, u"Hello", {0, 0}, {80, 20});
    // Drawing the prefix and then the rest at the prefix's extent gives the same pixels.
    RenderSurface parts = paper_surface({80, 20});
    draw(font, parts, u"He", {0, 0}, {80, 20});
    // extents[1] is the width of "He", which is where the third character starts.
    draw(font, parts, u"llo", {extents[1], 0}, {80, 20});
    EXPECT_TRUE(same_pixels(whole, parts));
    const auto [first, last] = inked_columns(whole);
    EXPECT_GE(first, 0);
    // Measured columns run from 0 to extents.back() - 1, so this lets the ink reach one column
    // past the measured width.
    EXPECT_LT(last, extents.back() + 1);
}

TEST(Text, alignment_places_the_measured_width)
{
    const Font font = tahoma();
    const int width = font.measure(u"ii").x;
    RenderSurface left = paper_surface({60, 20}), right = paper_surface({60, 20});
    draw(font, left, u"ii", {0, 0}, {60, 20});
    draw(font, right, u"ii", {0, 0}, {60, 20}, HAlign::right);
    // The gap between a line's start and its first ink is the same in both drawings and cancels
    // out. What remains is how far right alignment moved the line: the box width less the text
    // width.
    EXPECT_EQ(inked_columns(right).first - inked_columns(left).first, 60 - width);
}

TEST(Text, changed_pixels_carry_the_text_flag_and_the_rest_come_back_as_they_were)
{
    const Font font = tahoma();
    RenderSurface surface = paper_surface({40, 20});
    draw(font, surface, u"Ag", {0, 0}, {40, 20});
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint16_t p = surface.view()->row(y)[x];
            if (p != paper) {
                EXPECT_TRUE(p & text_flag);
                ++changed;
            }
        }
    // Without a minimum count the loop above would also pass on a surface where nothing was drawn.
    EXPECT_GT(changed, 10);
}

TEST(Text, over_the_key_a_glyph_pixel_is_solid_or_absent)
{
    const Font font = tahoma(16);
    RenderSurface surface = paper_surface({60, 30}, key_colour);
    draw_text(font, surface, Colour {0, 0, 255}, u"Sway", {0, 0}, {60, 30}, HAlign::left, VAlign::top,
        Ellipsis::off);
    int solid = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::uint16_t p = surface.view()->row(y)[x];
            // Pure blue fills the low five bits, 0x001F. A glyph edge blended with the key colour
            // would give a third value, which is neither transparent nor the text colour.
            EXPECT_TRUE(p == key_colour || p == (0x001F | text_flag)) << std::hex << p;
            solid += p != key_colour;
        }
    EXPECT_GT(solid, 10);
}

TEST(Text, a_negative_x_shows_the_rest_of_the_line_from_column_zero)
{
    const Font font = tahoma();
    RenderSurface full = paper_surface({60, 20});
    draw(font, full, u"Wide", {0, 0}, {60, 20});
    RenderSurface shifted = paper_surface({55, 20});
    // The rectangle runs from -5 to 55, so column x here must match column x + 5 of the full
    // drawing. The 55 columns compared end exactly at its right edge, 60.
    draw(font, shifted, u"Wide", {-5, 0}, {60, 20});
    for (int y = 0; y < 20; ++y)
        EXPECT_TRUE(std::equal(shifted.view()->row(y), shifted.view()->row(y) + 55, full.view()->row(y) + 5))
            << y;
}

TEST(Text, ellipsis_cuts_the_line_to_the_rectangle)
{
    const Font font = tahoma();
    const std::u16string text = u"A rather long line of text";
    // Half the measured width makes sure that the line does not fit and has to be cut.
    const int box = font.measure(text).x / 2;
    const int cut = font.measure(u"A rather").x;
    RenderSurface plain = paper_surface({200, 20}), with_dots = paper_surface({200, 20});
    draw(font, plain, text, {0, 0}, {box, 20});
    draw(font, with_dots, text, {0, 0}, {box, 20}, HAlign::left, Ellipsis::on);
    EXPECT_LT(inked_columns(with_dots).second, box);
    EXPECT_FALSE(same_pixels(plain, with_dots));
    // The dotted line starts like the text itself.
    RenderSurface prefix = paper_surface({200, 20});
    // The prefix must be short enough to stay whole in front of the dots. The comparison stops two
    // columns before its measured end, so those two may differ.
    draw(font, prefix, u"A rather", {0, 0}, {cut, 20});
    for (int y = 0; y < 20; ++y)
        EXPECT_TRUE(
            std::equal(prefix.view()->row(y), prefix.view()->row(y) + cut - 2, with_dots.view()->row(y)));
}

TEST(Text, drawing_is_clipped_by_the_target_clip)
{
    const Font font = tahoma();
    RenderSurface surface = paper_surface({60, 20});
    // The far corner of the clip is exclusive: a clip up to 6 leaves column 5 as the last that may
    // change.
    surface.set_clip({0, 0}, {6, 20});
    draw(font, surface, u"MMMM", {0, 0}, {60, 20});
    EXPECT_LE(inked_columns(surface).second, 5);
}

// The text surface used to be made again whenever a line was larger in one direction.
TEST(Text, the_text_surface_grows_to_the_largest_request_and_is_reused)
{
    const Font font = tahoma();
    RenderSurface surface = paper_surface({100, 40});
    draw(font, surface, u"a", {0, 0}, {30, 10});
    // The size is read back and not assumed, since earlier draws in the same process may already
    // have made the surface larger than this request.
    const Pair first = text_surface_size();
    EXPECT_GE(first.x, 30);
    draw(font, surface, u"a", {0, 0}, {20, 30});
    // Each direction grows by itself. From a surface of 30 by 10, a request for 20 by 30 gives 30
    // by 30: the width is kept though the new line is narrower.
    EXPECT_EQ(text_surface_size(), (Pair {std::max(first.x, 20), std::max(first.y, 30)}));
    const Pair grown = text_surface_size();
    draw(font, surface, u"a", {0, 0}, {10, 5});
    EXPECT_EQ(text_surface_size(), grown);
}

TEST(Text, nothing_is_drawn_for_empty_text_or_an_empty_target)
{
    const Font font = tahoma();
    RenderSurface surface = paper_surface({10, 10});
    draw(font, surface, u"", {0, 0}, {10, 10});
    EXPECT_EQ(inked_columns(surface).second, -1);
    RenderSurface empty;
    EXPECT_EQ(
        draw_text(font, empty, ink, u"x", {0, 0}, {10, 10}, HAlign::left, VAlign::top, Ellipsis::off), 0);
}

TEST(Text, flags_combine_alignment_and_ellipsis)
{
    // The values are DrawText flags. 0x820 is single line (0x20) with no prefix handling (0x800),
    // so an ampersand is drawn as it is. Centring adds 1 and 4, right and bottom add 2 and 8, and
    // the ellipsis adds 0x48000. Justify gives the same flags as left.
    EXPECT_EQ(text_flags(HAlign::left, VAlign::top, Ellipsis::off), 0x820u);
    EXPECT_EQ(text_flags(HAlign::center, VAlign::vcenter, Ellipsis::off), 0x825u);
    EXPECT_EQ(text_flags(HAlign::right, VAlign::bottom, Ellipsis::on), 0x4882Au);
    EXPECT_EQ(text_flags(HAlign::justify, VAlign::top, Ellipsis::off), 0x820u);
}

// Over noise that holds the key and pixels already carrying the text bit, each line comes back
// as GDI draws it over the same pixels, every pixel it changed flagged and no other touched.
TEST(Text, lines_over_any_background_flag_exactly_the_pixels_their_glyphs_changed)
{
    // A fixed seed gives the same colours and noise on every run, so a failing round can be
    // repeated.
    std::uint32_t seed = 5;
    // The low bits of such a generator repeat after a short period, so callers shift them away and
    // use the top 8 or 16 bits.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const std::u16string texts[] = {u"The quick brown fox", u"Owner", u"jfly Wave", u"Menu"};
    for (int round = 0; round < 12; ++round) {
        const Font font = tahoma(6 + round * 2);
        const std::u16string& text = texts[round % 4];
        const Colour colour {static_cast<std::uint8_t>(next() >> 24), static_cast<std::uint8_t>(next() >> 24),
            static_cast<std::uint8_t>(next() >> 24)};
        // The margin leaves room around the measured text, which starts at {1, 1}, so stray
        // changes beside the glyphs are caught as well.
        const Pair size = font.measure(text) + Pair {4, 2};
        RenderSurface target(size);
        auto expected = platform::create_gdi_surface(size.x, size.y);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const std::uint32_t r = next() >> 16;
                // A quarter of the pixels are the key and a quarter surely carry the text bit. The
                // others are raw noise. Both surfaces must get the same value, or the later
                // comparison means nothing.
                const auto p = static_cast<std::uint16_t>(r % 4 == 0 ? key_colour
                        : r % 4 == 1                                 ? (r | text_flag)
                                                                     : r);
                target.view()->row(y)[x] = expected->row(y)[x] = p;
            }
        // The copy has to be taken before draw_text runs, as it is what tells a changed pixel from
        // an untouched one.
        const RenderSurface before = [&] {
            RenderSurface copy(size);
            for (int y = 0; y < size.y; ++y)
                std::copy_n(target.view()->row(y), size.x, copy.view()->row(y));
            return copy;
        }();
        draw_text(
            font, target, colour, text, {1, 1}, size - Pair {1, 1}, HAlign::left, VAlign::top, Ellipsis::off);

        platform::HDC dc = expected->dc();
        platform::HGDIOBJ old = platform::SelectObject(dc, font.handle());
        // In opaque mode GDI would also paint the background behind the characters, and those
        // pixels would count as changed.
        platform::SetBkMode(dc, platform::TRANSPARENT);
        platform::SetTextColor(dc, platform::RGB(colour.r, colour.g, colour.b));
        // RECT holds the far corner, while draw_text takes a size: {1, 1} plus size - {1, 1} ends
        // at the same point.
        platform::RECT rect {1, 1, size.x, size.y};
        platform::DrawText(dc, text.data(), static_cast<int>(text.size()), &rect,
            text_flags(HAlign::left, VAlign::top, Ellipsis::off));
        platform::SelectObject(dc, old);
        int changed = 0;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const std::uint16_t was = before.view()->row(y)[x], drawn = expected->row(y)[x];
                // A pixel that GDI paints with the value it already had counts as untouched and
                // gets no flag. Black over 0xFFDF becomes text_flag alone, while black over 0x0000
                // stays 0x0000.
                const std::uint16_t want = drawn == was ? was : static_cast<std::uint16_t>(drawn | text_flag);
                ASSERT_EQ(target.view()->row(y)[x], want) << "round " << round << " at " << x << "," << y;
                changed += drawn != was;
            }
        EXPECT_GT(changed, 0) << round;
    }
}

namespace {

// A line as GDI draws it over a copy of the whole rectangle in a context of its own, copied
// back flagged under the target's clip: what draw_text must give, whatever it leaves out.
void draw_in_fresh_context(const Font& font, RenderSurface& target, Colour colour, std::u16string_view text,
    Pair position, Pair size, HAlign h, VAlign v, Ellipsis e)
{
    // The canvas has the full size of the rectangle even where that lies off the target, because
    // alignment and ellipsis depend on the whole rectangle.
    auto canvas = platform::create_gdi_surface(size.x, size.y);
    platform::Surface& view = *target.view();
    // Positions may be negative or past the far edge, so each target pixel is tested before it is
    // read or written.
    auto inside = [&](Pair p) { return p.x >= 0 && p.y >= 0 && p.x < view.width() && p.y < view.height(); };
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (const Pair p = position + Pair {x, y}; inside(p))
                canvas->row(y)[x] = view.row(p.y)[p.x];
    // Taken from the canvas and not from the target, so both use the same coordinates and pixels
    // off the target compare equally.
    RenderSurface before(size);
    for (int y = 0; y < size.y; ++y)
        std::copy_n(canvas->row(y), size.x, before.view()->row(y));
    platform::HDC dc = canvas->dc();
    // With a null handle nothing is selected and the line is drawn in the font the new context
    // starts with.
    if (font.handle() != nullptr)
        platform::SelectObject(dc, font.handle());
    platform::SetBkMode(dc, platform::TRANSPARENT);
    platform::SetTextColor(dc, platform::RGB(colour.r, colour.g, colour.b));
    // The canvas origin stands for position, so the rectangle starts at zero and the offset is
    // added again when copying back.
    platform::RECT rect {0, 0, size.x, size.y};
    platform::DrawText(dc, text.data(), static_cast<int>(text.size()), &rect, text_flags(h, v, e));
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const Pair p = position + Pair {x, y};
            // The near corner of the clip is inside it and the far corner is outside.
            const bool clipped = p.x < target.clip_min().x || p.y < target.clip_min().y
                || p.x >= target.clip_max().x || p.y >= target.clip_max().y;
            const std::uint16_t was = before.view()->row(y)[x], drawn = canvas->row(y)[x];
            if (inside(p) && !clipped)
                view.row(p.y)[p.x] = drawn == was ? was : static_cast<std::uint16_t>(drawn | text_flag);
        }
}

} // namespace

// Lines in turn with other fonts, colours and a font that was never made, at the edges of the
// target and of its clip, in every alignment: each gives the pixels of the same line drawn on
// its own, over the whole rectangle.
TEST(Text, lines_in_any_order_clip_and_alignment_give_the_pixels_of_a_line_drawn_alone)
{
    FontDesc underlined(u"Tahoma", 14, 1);
    underlined.underline = 1;
    underlined.italic = 1;
    const Font fonts[] = {tahoma(9), Font(underlined), Font(FontDesc(u"Tahoma", 0, 1)), tahoma(20)};
    const std::u16string texts[] = {u"Nnna1547 Last1547", u"jfly Wave", u"W", u"A rather long line of text"};
    struct Case {
        Pair position;
        Pair size;
        Pair clip_min;
        Pair clip_max;
    };
    // In turn: a rectangle wholly inside, one cut by the top left edges, one running past the
    // bottom right ones (40 + 60 is over 80), a small clip within the rectangle, a clip that
    // leaves only columns 60 to 74 of it, and a rectangle only 22 wide for the longer texts.
    const Case cases[] = {
        {{2, 3}, {70, 18}, {0, 0}, {80, 40}},
        {{-7, -4}, {60, 20}, {0, 0}, {80, 40}},
        {{40, 30}, {60, 20}, {0, 0}, {80, 40}},
        {{5, 5}, {70, 24}, {12, 9}, {31, 14}},
        {{5, 5}, {70, 24}, {60, 0}, {80, 40}},
        {{0, 10}, {22, 14}, {0, 0}, {80, 40}},
    };
    std::uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int round = 0;
    for (const Case& c : cases)
        for (int h = 0; h < 3; ++h)
            for (int v = 0; v < 3; ++v, ++round) {
                // The font changes on every round and the text on every fourth, so settings left
                // over from the previous line would show up in the next. Round 5 takes font 1 and
                // text 1 with the ellipsis on.
                const Font& font = fonts[round % 4];
                const std::u16string& text = texts[(round / 4) % 4];
                const Colour colour {static_cast<std::uint8_t>(next() >> 24),
                    static_cast<std::uint8_t>(next() >> 24), static_cast<std::uint8_t>(next() >> 24)};
                const Ellipsis e = round % 2 ? Ellipsis::on : Ellipsis::off;
                RenderSurface target({80, 40}), expected({80, 40});
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 80; ++x) {
                        const std::uint32_t r = next() >> 16;
                        target.view()->row(y)[x] = expected.view()->row(y)[x]
                            = static_cast<std::uint16_t>(r % 5 == 0 ? key_colour : r);
                    }
                // Both surfaces need the same clip, as the reference drawing reads it from its own
                // target.
                target.set_clip(c.clip_min, c.clip_max);
                expected.set_clip(c.clip_min, c.clip_max);
                draw_text(font, target, colour, text, c.position, c.size, static_cast<HAlign>(h),
                    static_cast<VAlign>(v), e);
                draw_in_fresh_context(font, expected, colour, text, c.position, c.size,
                    static_cast<HAlign>(h), static_cast<VAlign>(v), e);
                ASSERT_TRUE(same_pixels(target, expected)) << "round " << round;
            }
}

// A line drawn again and again, as a warm frame draws it, over other pixels each time and at the
// edges of the target and its clip, gives each time the pixels of the same line drawn alone.
TEST(Text, a_line_drawn_again_over_other_pixels_gives_the_pixels_of_a_line_drawn_alone)
{
    FontDesc underlined(u"Tahoma", 12, 1);
    underlined.underline = 1;
    FontDesc italic(u"Tahoma", 11, 1);
    italic.italic = 1;
    const Font fonts[] = {tahoma(9), tahoma(13), Font(underlined), Font(italic)};
    const std::u16string texts[] = {u"Row text", u"jfly Wave", u"A rather long line of text"};
    struct Case {
        Pair position;
        Pair size;
        Pair clip_min;
        Pair clip_max;
        HAlign h;
        Ellipsis e;
    };
    const Case cases[] = {
        {{2, 3}, {70, 18}, {0, 0}, {80, 40}, HAlign::left, Ellipsis::off},
        {{-7, -4}, {60, 20}, {0, 0}, {80, 40}, HAlign::center, Ellipsis::on},
        {{40, 30}, {60, 20}, {0, 0}, {80, 40}, HAlign::right, Ellipsis::off},
        {{5, 5}, {70, 24}, {12, 9}, {31, 14}, HAlign::left, Ellipsis::on},
    };
    std::uint32_t seed = 23;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int round = 0;
    for (const Font& font : fonts)
        for (const std::u16string& text : texts)
            for (const Case& c : cases) {
                // The colour is chosen outside the turn loop, so that the turns repeat exactly the
                // same line.
                const Colour colour {static_cast<std::uint8_t>(next() >> 24),
                    static_cast<std::uint8_t>(next() >> 24), static_cast<std::uint8_t>(next() >> 24)};
                // Font, text, colour and rectangle stay the same for three turns while the
                // surfaces and their noise are new. Anything kept from the first turn must
                // therefore not depend on the pixels that were under it.
                for (int turn = 0; turn < 3; ++turn, ++round) {
                    RenderSurface target({80, 40}), expected({80, 40});
                    for (int y = 0; y < 40; ++y)
                        for (int x = 0; x < 80; ++x) {
                            const std::uint32_t r = next() >> 16;
                            // About a fifth of the pixels are the key and another fifth surely
                            // carry the text bit, so a repeated line also meets both of these
                            // special cases.
                            target.view()->row(y)[x] = expected.view()->row(y)[x]
                                = static_cast<std::uint16_t>(r % 5 == 0 ? key_colour
                                        : r % 5 == 1                    ? (r | text_flag)
                                                                        : r);
                        }
                    target.set_clip(c.clip_min, c.clip_max);
                    expected.set_clip(c.clip_min, c.clip_max);
                    draw_text(font, target, colour, text, c.position, c.size, c.h, VAlign::vcenter, c.e);
                    draw_in_fresh_context(
                        font, expected, colour, text, c.position, c.size, c.h, VAlign::vcenter, c.e);
                    ASSERT_TRUE(same_pixels(target, expected)) << "round " << round;
                }
            }
}
