/*
 * Checks surfaces and their contexts, font mapping and text extents, and above all that the
 * several ways of drawing a line of text agree pixel for pixel. DrawText is the yardstick:
 * text_ink_rect, draw_text_with_ink and draw_text_onto are held against it, mostly over noise from
 * fixed seeds, so a failure repeats. Threads remember lines and contexts they have used, so
 * expected pixels are often drawn on a new thread, which remembers nothing, and compared with
 * those of a busy one. A context lives as long as its surface and carries the font, colours and
 * background mode that the drawing calls read.
 */
#include "platform/gdi/gdi.h"

#include "platform/fail_switch.h"
#include "platform/gdi/surface.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace platform;

namespace {

// A negative height asks for the height of the characters without the cell's internal leading, so
// -12 gives a tmHeight of 12 or more. A face name is cut to LF_FACESIZE - 1 units.
HFONT make_font(const char16_t* face, LONG height, LONG weight = FW_NORMAL)
{
    LOGFONTW desc;
    desc.lfHeight = height;
    desc.lfWeight = weight;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        desc.lfFaceName[i] = face[i];
    return CreateFontIndirect(&desc);
}

HFONT underlined_tahoma(LONG height, BYTE italic = 0)
{
    LOGFONTW underlined {};
    underlined.lfHeight = height;
    underlined.lfItalic = italic;
    underlined.lfUnderline = 1;
    const char16_t face[] = u"Tahoma";
    // The end of the array lies past its terminating null, so the copy brings the terminator
    // along.
    std::copy(std::begin(face), std::end(face), underlined.lfFaceName);
    return CreateFontIndirect(&underlined);
}

} // namespace

TEST(GdiSurface, surfaces_are_zeroed_padded_and_refuse_empty_sizes)
{
    auto surface = create_memory_surface(3, 2);
    ASSERT_TRUE(surface);
    // Rows are padded to a multiple of 4 bytes: 3 pixels take 6 bytes and are padded to 8, and the
    // 5 pixels further down take 10 and are padded to 12.
    EXPECT_EQ(surface->pitch(), 8);
    EXPECT_EQ(surface->row(1)[2], 0);
    EXPECT_EQ(
        reinterpret_cast<std::uint8_t*>(surface->row(1)) - reinterpret_cast<std::uint8_t*>(surface->row(0)),
        8);
    for (auto [w, h] :
        {std::pair {0, 1}, std::pair {1, 0}, std::pair {-1, 4}, std::pair {max_surface_side + 1, 1}}) {
        EXPECT_FALSE(create_memory_surface(w, h)) << w << "x" << h;
        EXPECT_FALSE(create_gdi_surface(w, h)) << w << "x" << h;
    }
    auto gdi = create_gdi_surface(5, 1);
    ASSERT_TRUE(gdi);
    EXPECT_NE(gdi->dc(), nullptr);
    EXPECT_EQ(gdi->pitch(), 12);
    // Comes after the creations that have to succeed, because from here a creation of a perfectly
    // good size is made to fail.
    ScopedFailure failing("CreateMemorySurface");
    EXPECT_FALSE(create_memory_surface(4, 4));
}

TEST(GdiText, fonts_map_tahoma_and_fall_back_for_unknown_faces)
{
    HDC dc = GetDC(nullptr);
    HFONT tahoma = make_font(u"Tahoma", -12);
    HFONT unknown = make_font(u"No Such Face", -12);
    ASSERT_TRUE(tahoma);
    ASSERT_TRUE(unknown);
    TEXTMETRICW metrics;
    HGDIOBJ old = SelectObject(dc, tahoma);
    ASSERT_TRUE(GetTextMetrics(dc, &metrics));
    EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
    EXPECT_GE(metrics.tmHeight, 12);
    // An unknown face still yields a font with usable metrics, so callers need not check that a
    // face exists.
    SelectObject(dc, unknown);
    ASSERT_TRUE(GetTextMetrics(dc, &metrics));
    EXPECT_GT(metrics.tmHeight, 0);
    // The old font goes back first, so that neither font is selected in the context when it is
    // deleted.
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(tahoma));
    EXPECT_TRUE(DeleteObject(unknown));
    // The handle is already gone, so a second delete has to report failure.
    EXPECT_FALSE(DeleteObject(tahoma));
    ReleaseDC(nullptr, dc);
}

TEST(GdiText, selecting_a_null_font_keeps_the_context_font)
{
    HDC dc = GetDC(nullptr);
    HFONT big = make_font(u"Tahoma", -30);
    HGDIOBJ old = SelectObject(dc, big);
    EXPECT_NE(old, nullptr);
    // Null is refused and changes nothing: the metrics below are still those of the big font, and
    // selecting the old font hands the big one back.
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    TEXTMETRICW metrics;
    GetTextMetrics(dc, &metrics);
    EXPECT_GE(metrics.tmHeight, 30);
    EXPECT_EQ(SelectObject(dc, old), big);
    DeleteObject(big);
}

TEST(GdiText, extents_are_cumulative_per_unit_and_fit_counts_units)
{
    HDC dc = GetDC(nullptr);
    HFONT font = make_font(u"Tahoma", -12);
    HGDIOBJ old = SelectObject(dc, font);
    const char16_t text[] = u"ab\U0001F600c";
    // Counts UTF-16 units without the terminator: a, b, two for the surrogate pair, and c make 5
    // units for 4 characters.
    const int count = 5;
    std::vector<int> extents(count);
    int fit = -1;
    SIZE size;
    ASSERT_TRUE(GetTextExtentExPoint(dc, text, count, 1000, &fit, extents.data(), &size));
    EXPECT_EQ(fit, count);
    EXPECT_EQ(extents[4], size.cx);
    // The two units of a surrogate pair share one extent.
    EXPECT_EQ(extents[2], extents[3]);
    SIZE two;
    // With no place for a fit count or extents, the call just measures the first two units, which
    // must agree with the second cumulative extent.
    GetTextExtentExPoint(dc, text, 2, -1, nullptr, nullptr, &two);
    EXPECT_EQ(two.cx, extents[1]);
    // The limit is exactly the width of the first two units. Text that ends on the limit still
    // fits, and the character after it does not, so the answer is 2.
    GetTextExtentExPoint(dc, text, count, extents[1], &fit, nullptr, &size);
    EXPECT_EQ(fit, 2);
    SelectObject(dc, old);
    DeleteObject(font);
}

TEST(GdiText, draw_text_blends_into_its_surface_within_the_rectangle)
{
    auto surface = create_gdi_surface(40, 20);
    HFONT font = make_font(u"Tahoma", -12, FW_BOLD);
    HGDIOBJ old = SelectObject(surface->dc(), font);
    SetBkMode(surface->dc(), TRANSPARENT);
    SetTextColor(surface->dc(), RGB(255, 255, 255));
    // Four bold letters are wider than 10 pixels, so the text has to be cut at the rectangle, well
    // inside the 40 pixel surface.
    RECT rect {0, 0, 10, 20};
    EXPECT_GT(DrawText(surface->dc(), u"MMMM", -1, &rect, DT_SINGLELINE | DT_NOPREFIX), 0);
    // The surface starts out as zeroes and the text is white, so a pixel that is not zero is ink.
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            if (surface->row(y)[x]) {
                EXPECT_LT(x, 10);
                ++inked;
            }
    EXPECT_GT(inked, 0);
    RECT calc {0, 0, 0, 0};
    // DT_CALCRECT measures into the rectangle without drawing. The & marks a prefix and takes no
    // width, so both texts end at the same right edge.
    DrawText(surface->dc(), u"&Mx", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    RECT plain {0, 0, 0, 0};
    DrawText(surface->dc(), u"Mx", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, plain.right);
    SelectObject(surface->dc(), old);
    DeleteObject(font);
}

// Over noise, with the background opaque or not, a prefix mark, underline, ellipsis and every
// alignment: every pixel DrawText changes lies in the ink rectangle, and the rectangle is no
// wider than the clip.
TEST(GdiText, the_ink_rectangle_holds_every_pixel_draw_text_changes)
{
    const HFONT fonts[] = {make_font(u"Tahoma", -12), underlined_tahoma(-15, 1), make_font(u"Tahoma", -26)};
    const char16_t* texts[] = {u"jfly &Wave", u"A rather long line", u"W"};
    const UINT aligns[] = {DT_LEFT | DT_TOP, DT_CENTER | DT_VCENTER, DT_RIGHT | DT_BOTTOM};
    const RECT rects[] = {{2, 3, 70, 21}, {-6, -5, 40, 12}, {10, 8, 90, 30}, {20, 2, 28, 36}};
    std::uint32_t seed = 3;
    // Unsigned arithmetic wraps, which the generator relies on. Callers take the upper bits, since
    // the low bits of such a generator repeat after short periods.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    auto surface = create_gdi_surface(60, 32);
    ASSERT_TRUE(surface);
    int round = 0, changed = 0;
    for (const RECT& rect : rects)
        for (UINT align : aligns)
            for (UINT extra : {UINT {DT_NOPREFIX}, UINT {0}, UINT {DT_END_ELLIPSIS}}) {
                const UINT format = DT_SINGLELINE | align | extra;
                HDC dc = surface->dc();
                // Both the font and the extra flag go round in threes, so each font keeps to one
                // flag, and each text likewise to one alignment. Round 10, for example, takes font
                // 1 with no extra flag, text 0 at the left and top, and a transparent background.
                // A change to the number of entries changes these pairings.
                SelectObject(dc, fonts[round % 3]);
                SetBkMode(dc, round % 2 ? OPAQUE : TRANSPARENT);
                SetTextColor(dc, RGB(next() >> 24, next() >> 24, next() >> 24));
                const char16_t* text = texts[(round / 3) % 3];
                // Holds the noise row by row without padding, so pixel (x, y) is found at y * 60 +
                // x.
                std::vector<std::uint16_t> before;
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 60; ++x)
                        before.push_back(surface->row(y)[x] = static_cast<std::uint16_t>(next() >> 16));
                // Asked for before the drawing, with the context set up exactly as DrawText will
                // find it; another font or mode would give another rectangle.
                const RECT ink = text_ink_rect(dc, text, -1, rect, format);
                RECT drawn = rect;
                DrawText(dc, text, -1, &drawn, format);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 60; ++x) {
                        // A pixel that was painted with the value it already had cannot be noticed
                        // and counts as unchanged.
                        if (surface->row(y)[x] == before[static_cast<std::size_t>(y * 60 + x)])
                            continue;
                        ++changed;
                        ASSERT_TRUE(x >= ink.left && x < ink.right && y >= ink.top && y < ink.bottom)
                            << "round " << round << " at " << x << "," << y;
                    }
                // An empty ink rectangle has no edges worth checking. Otherwise the clip is the
                // rectangle cut to the surface: -6..40 becomes 0..40 and 2..70 becomes 2..60.
                if (ink.left < ink.right) {
                    EXPECT_GE(ink.left, std::max(0L, static_cast<long>(rect.left))) << round;
                    EXPECT_LE(ink.right, std::min(60L, static_cast<long>(rect.right))) << round;
                }
                ++round;
            }
    // Guards against a test that passes because hardly anything was drawn.
    EXPECT_GT(changed, 1000);
    for (HFONT font : fonts)
        DeleteObject(font);
}

// A line drawn through its ink hands over the rectangle text_ink_rect gives, draws the pixels
// DrawText draws, and draws nothing outside the part the caller keeps, or nothing at all when it
// declines: over noise, opaque or not, with a prefix mark, underline, ellipsis and alignments.
TEST(GdiText, a_line_drawn_through_its_ink_draws_what_draw_text_draws_where_it_is_asked)
{
    const HFONT fonts[] = {make_font(u"Tahoma", -12), underlined_tahoma(-15)};
    const char16_t* texts[] = {u"jf&ly Wave", u"A rather long line"};
    const RECT rects[] = {{2, 3, 70, 21}, {-6, -5, 40, 12}, {20, 2, 28, 36}};
    struct Case {
        UINT format;
        int mode;
    };
    const Case cases[] = {{DT_LEFT | DT_TOP, TRANSPARENT}, {DT_CENTER | DT_VCENTER | DT_NOPREFIX, OPAQUE},
        {DT_RIGHT | DT_BOTTOM | DT_END_ELLIPSIS, TRANSPARENT}, {DT_LEFT | DT_VCENTER, OPAQUE}};
    constexpr int width = 60, height = 32;
    std::uint32_t seed = 9;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int round = 0;
    for (const RECT& rect : rects)
        for (const Case& c : cases) {
            const UINT format = DT_SINGLELINE | c.format;
            const char16_t* text = texts[round % 2];
            std::vector<std::uint16_t> noise;
            for (int i = 0; i < width * height; ++i)
                noise.push_back(static_cast<std::uint16_t>(next() >> 16));
            const COLORREF colour = RGB(next() >> 24, next() >> 24, next() >> 24);
            // Gives each way of drawing a new surface with the same noise, font, mode and colours,
            // so that a difference in the returned pixels can come only from the draw call passed
            // in.
            auto drawn = [&](auto&& draw) {
                auto surface = create_gdi_surface(width, height);
                for (int y = 0; y < height; ++y)
                    std::copy_n(noise.begin() + y * width, width, surface->row(y));
                HDC dc = surface->dc();
                SelectObject(dc, fonts[(round / 2) % 2]);
                SetBkMode(dc, c.mode);
                SetBkColor(dc, RGB(10, 200, 30));
                SetTextColor(dc, colour);
                draw(dc);
                std::vector<std::uint16_t> pixels;
                for (int y = 0; y < height; ++y)
                    pixels.insert(pixels.end(), surface->row(y), surface->row(y) + width);
                return pixels;
            };
            RECT ink_rect {};
            const auto plain = drawn([&](HDC dc) {
                ink_rect = text_ink_rect(dc, text, -1, rect, format);
                RECT r = rect;
                EXPECT_GT(DrawText(dc, text, -1, &r, format), 0);
            });
            RECT handed {};
            const auto whole = drawn([&](HDC dc) {
                // The callback receives the ink rectangle before the pixels are drawn. Returning
                // true with the rectangle unchanged asks for the whole line, which must equal the
                // plain DrawText result.
                auto ready = [&](RECT& ink) {
                    handed = ink;
                    return true;
                };
                RECT r = rect;
                EXPECT_GT(draw_text_with_ink(dc, text, -1, &r, format, InkReady(ready)), 0);
            });
            EXPECT_EQ(whole, plain) << "round " << round;
            EXPECT_EQ(std::tuple(handed.left, handed.top, handed.right, handed.bottom),
                std::tuple(ink_rect.left, ink_rect.top, ink_rect.right, ink_rect.bottom))
                << "round " << round;

            // Each side moves in by a different amount, so mixed-up sides would show. An ink of
            // 10..40 by 4..16 would be kept as 13..36 by 6..15. Where the ink is too small for
            // this, the kept part is empty and the noise must stay as it was.
            const RECT kept {handed.left + 3, handed.top + 2, handed.right - 4, handed.bottom - 1};
            const auto part = drawn([&](HDC dc) {
                auto ready = [&](RECT& ink) {
                    ink = kept;
                    return true;
                };
                RECT r = rect;
                draw_text_with_ink(dc, text, -1, &r, format, InkReady(ready));
            });
            const auto declined = drawn([&](HDC dc) {
                // Returning false declines the line, and the surface must then hold the noise
                // unchanged.
                auto ready = [](RECT&) { return false; };
                RECT r = rect;
                draw_text_with_ink(dc, text, -1, &r, format, InkReady(ready));
            });
            EXPECT_EQ(declined, noise) << "round " << round;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const bool inside = x >= kept.left && x < kept.right && y >= kept.top && y < kept.bottom;
                    const auto i = static_cast<std::size_t>(y * width + x);
                    ASSERT_EQ(part[i], inside ? plain[i] : noise[i])
                        << "round " << round << " at " << x << "," << y;
                }
            ++round;
        }
    for (HFONT font : fonts)
        DeleteObject(font);
}

// Each thread keeps the context it used last; one removed meanwhile, by this thread or another,
// is not found again, and contexts coming and going on other threads leave each its own state.
TEST(GdiText, contexts_removed_are_not_found_again_from_any_thread)
{
    auto surface = create_gdi_surface(4, 4);
    HDC dc = surface->dc();
    // SetTextColor returns the colour before, or CLR_INVALID if it does not know the context.
    // Using the context here also makes it the one this thread remembers.
    EXPECT_NE(SetTextColor(dc, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    std::thread([&] { EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3)); }).join();
    // The surface goes away on another thread while this one still remembers its context, so the
    // next call here has to notice that the remembered context is no longer valid.
    std::thread([&] { surface.reset(); }).join();
    EXPECT_EQ(GetTextColor(dc), CLR_INVALID);
    RECT rect {0, 0, 4, 4};
    EXPECT_EQ(DrawText(dc, u"x", 1, &rect, DT_SINGLELINE), 0);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            auto own = create_gdi_surface(8, 8);
            for (int i = 0; i < 200; ++i) {
                auto passing = create_gdi_surface(2, 2);
                // The red part tells the threads apart and the green part the rounds. The blue 7
                // keeps the colour from equalling the black given to the passing context, so a
                // mix-up of the two would show.
                const COLORREF colour = RGB(t, i % 256, 7);
                SetTextColor(own->dc(), colour);
                SetTextColor(passing->dc(), RGB(0, 0, 0));
                // Removing one context must not disturb the other that the same thread is using,
                // while three more threads do the same.
                passing.reset();
                ASSERT_EQ(GetTextColor(own->dc()), colour);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
}

namespace {

// Copies row by row and leaves out the padding, so pixel (x, y) lands at y * width + x and
// surfaces of one size can be compared as plain vectors.
std::vector<std::uint16_t> pixels_of(Surface& surface)
{
    std::vector<std::uint16_t> pixels;
    for (int y = 0; y < surface.height(); ++y)
        pixels.insert(pixels.end(), surface.row(y), surface.row(y) + surface.width());
    return pixels;
}

// One line to draw: the font, mode, surface width and DrawText arguments.
struct LineCase {
    // Not owned: whoever builds the case keeps the string alive until the line has been drawn.
    const char16_t* text;
    LONG font_height;
    RECT rect;
    // Given without DT_SINGLELINE, which draw_case adds to it.
    UINT format;
    int mode;
    int surface_width;
};

// Shared by all cases, so a change of surface size in these tests is a change of width.
constexpr int case_height = 24;

// A surface of a case's width holding noise that depends on the seed alone.
std::unique_ptr<GdiSurface> noise_surface(const LineCase& c, std::uint32_t seed)
{
    auto surface = create_gdi_surface(c.surface_width, case_height);
    for (int y = 0; y < case_height; ++y)
        for (int x = 0; x < c.surface_width; ++x)
            surface->row(y)[x] = static_cast<std::uint16_t>((seed = seed * 1664525u + 1013904223u) >> 16);
    return surface;
}

// The pixels of the line drawn over noise; with a hint, through its ink with the hint.
std::vector<std::uint16_t> draw_case(const LineCase& c, std::uint32_t seed, LineHint* hint = nullptr)
{
    // The surface and font are new in each call, so a line that is drawn again comes with another
    // surface and a newly made font.
    auto surface = noise_surface(c, seed);
    HDC dc = surface->dc();
    const HFONT font = make_font(u"Tahoma", c.font_height);
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, c.mode);
    SetTextColor(dc, RGB(200, 30, 90));
    RECT rect = c.rect;
    auto ready = [](RECT&) { return true; };
    // The two ways must give the same pixels, because the callback accepts the ink as it is. That
    // lets a hinted result be compared with one drawn without a hint.
    if (hint)
        draw_text_with_ink(dc, c.text, -1, &rect, DT_SINGLELINE | c.format, InkReady(ready), hint);
    else
        DrawText(dc, c.text, -1, &rect, DT_SINGLELINE | c.format);
    SelectObject(dc, old);
    DeleteObject(font);
    return pixels_of(*surface);
}

// The same on a thread of its own, which has drawn no line before.
std::vector<std::uint16_t> draw_case_first(const LineCase& c, std::uint32_t seed)
{
    std::vector<std::uint16_t> pixels;
    // The join comes before the return, so the pixels captured by reference are complete and no
    // longer being written.
    std::thread([&] { pixels = draw_case(c, seed); }).join();
    return pixels;
}

} // namespace

// A line drawn right after one that differs from it in a single thing (a unit of its text, its
// rectangle, format, font, background mode or the size of the surface) gives the pixels it gives
// when it is the first line drawn, and so does the first line drawn again after it.
TEST(GdiText, a_line_drawn_after_one_that_differs_in_one_thing_draws_as_the_first_line_drawn)
{
    const LineCase base {u"Row text 12", -12, {2, 2, 80, 20}, DT_LEFT | DT_NOPREFIX, TRANSPARENT, 90};
    // Works on a copy, so the changes do not add up and each case differs from the base alone.
    auto changed = [&](auto&& change) {
        LineCase c = base;
        change(c);
        return c;
    };
    // The texts cover both a different last unit at the same length and a shorter text that is the
    // beginning of the base. A right edge of 40 and a width of 50 both cut into the base
    // rectangle, which runs to 80.
    const LineCase others[] = {
        changed([](LineCase& c) { c.text = u"Row text 13"; }),
        changed([](LineCase& c) { c.text = u"Row text 1"; }),
        changed([](LineCase& c) { c.rect.left = 3; }),
        changed([](LineCase& c) { c.rect.right = 40; }),
        changed([](LineCase& c) { c.format = DT_CENTER | DT_NOPREFIX; }),
        changed([](LineCase& c) { c.format = DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX; }),
        changed([](LineCase& c) { c.font_height = -13; }),
        changed([](LineCase& c) { c.mode = OPAQUE; }),
        changed([](LineCase& c) { c.surface_width = 50; }),
    };
    for (std::size_t i = 0; i < std::size(others); ++i) {
        // The expected pixels come from a thread of their own, so making them does not change what
        // this thread remembers. The base and the changed line also use different noise, 3 and 7,
        // so pixels carried over from one to the other would not match.
        const auto first = draw_case_first(others[i], 7);
        draw_case(base, 3);
        EXPECT_EQ(draw_case(others[i], 7), first) << "change " << i;
        EXPECT_EQ(draw_case(base, 3), draw_case_first(base, 3)) << "change " << i;
    }
}

// A hint kept by one caller across lines that differ in one thing, and across its line being
// pushed out of those kept by many others, still gives each line as the first line drawn.
TEST(GdiText, a_hint_held_across_changed_and_pushed_out_lines_draws_each_as_the_first_line_drawn)
{
    const LineCase base {u"Row text 12", -12, {2, 2, 80, 20}, DT_LEFT | DT_NOPREFIX, TRANSPARENT, 90};
    const LineCase others[] = {
        {u"Row text 13", -12, {2, 2, 80, 20}, DT_LEFT | DT_NOPREFIX, TRANSPARENT, 90},
        {u"Row text 12", -12, {2, 3, 80, 20}, DT_LEFT | DT_NOPREFIX, TRANSPARENT, 90},
        {u"Row text 12", -12, {2, 2, 80, 20}, DT_RIGHT | DT_NOPREFIX, TRANSPARENT, 90},
        {u"Row text 12", -13, {2, 2, 80, 20}, DT_LEFT | DT_NOPREFIX, TRANSPARENT, 90},
        {u"Row text 12", -12, {2, 2, 80, 20}, DT_LEFT | DT_NOPREFIX, OPAQUE, 90},
        {u"Row text 12", -12, {2, 2, 80, 20}, DT_LEFT | DT_NOPREFIX, TRANSPARENT, 50},
    };
    const auto base_first = draw_case_first(base, 3);
    // One hint serves all the hinted calls below, so it repeatedly arrives from a line other than
    // the one being drawn and must not be taken at its word.
    LineHint hint;
    EXPECT_EQ(draw_case(base, 3, &hint), base_first);
    for (std::size_t i = 0; i < std::size(others); ++i) {
        EXPECT_EQ(draw_case(others[i], 7, &hint), draw_case_first(others[i], 7)) << "change " << i;
        EXPECT_EQ(draw_case(base, 3, &hint), base_first) << "change " << i;
    }
    // Many other lines take every kept place, the hinted one included.
    for (int i = 0; i < 80; ++i) {
        // The two letters make 80 different texts: 0 gives Aa, 25 gives Za, 26 gives Ab and 79
        // gives Bd. A repeated text could be found again instead of taking a new place.
        const std::u16string text = u"other " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))
            + std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
        // Drawn without the hint, which therefore still stands for a line drawn before the loop.
        draw_case({text.c_str(), -12, {2, 2, 80, 20}, DT_LEFT | DT_NOPREFIX, TRANSPARENT, 90}, 1);
    }
    EXPECT_EQ(draw_case(others[0], 7, &hint), draw_case_first(others[0], 7));
    EXPECT_EQ(draw_case(base, 3, &hint), base_first);
}

// A line whose ink is being readied stays as it was laid out while the call readying it draws
// more lines than a thread keeps.
TEST(GdiText, a_line_keeps_its_layout_while_its_ink_is_readied_by_drawing_many_other_lines)
{
    const LineCase line {u"jfly Wave", -14, {3, 1, 86, 22}, DT_LEFT | DT_NOPREFIX, TRANSPARENT, 90};
    const auto expected = draw_case_first(line, 5);

    // Seed, font, mode and text colour must match what draw_case uses, because the expected pixels
    // were made by it.
    auto surface = noise_surface(line, 5);
    HDC dc = surface->dc();
    const HFONT font = make_font(u"Tahoma", line.font_height);
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(200, 30, 90));
    // Runs after the line has been laid out and before it is drawn. The 100 different lines drawn
    // here on the same thread would push the outer line out if it were not held for the duration
    // of the call.
    auto ready = [&](RECT&) {
        for (int i = 0; i < 100; ++i) {
            const std::u16string text = u"other " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))
                + std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
            draw_case({text.c_str(), -11, {0, 0, 60, 20}, DT_LEFT, TRANSPARENT, 60}, 1);
        }
        return true;
    };
    RECT rect = line.rect;
    draw_text_with_ink(dc, line.text, -1, &rect, DT_SINGLELINE | line.format, InkReady(ready));
    EXPECT_EQ(pixels_of(*surface), expected);
    SelectObject(dc, old);
    DeleteObject(font);
}

// Drawing onto another surface gives what drawing over a copy of its pixels and copying back
// with every changed pixel flagged gives, inside the area asked for and nowhere else; a line it
// cannot draw so is left to the caller, with nothing drawn.
TEST(GdiText, a_line_drawn_onto_another_surface_gives_the_flagged_copy_back_or_declines)
{
    const HFONT plain_font = make_font(u"Tahoma", -13), underlined_font = underlined_tahoma(-13);
    // A single bit, set in a pixel of the target when drawing has changed it.
    constexpr std::uint16_t flag = 0x20;
    constexpr int width = 70, height = 20, onto_width = 90, onto_height = 30;
    // Places the 70 by 20 line area at columns 11..80 and rows 6..25 of the target, which leaves a
    // margin on all four sides to show stray drawing.
    const POINT shift {11, 6};
    struct Case {
        const char16_t* text;
        HFONT font;
        UINT format;
        int mode;
        RECT area;
        // Whether the call should take the line. A prefix mark, an underlined font and an opaque
        // background are the three cases it declines.
        bool drawn_onto;
    };
    const Case cases[] = {
        {u"Row text", plain_font, DT_LEFT | DT_NOPREFIX, TRANSPARENT, {0, 0, width, height}, true},
        {u"Row text", plain_font, DT_CENTER | DT_VCENTER | DT_NOPREFIX, TRANSPARENT, {20, 4, 31, 12}, true},
        {u"A rather long line", plain_font, DT_RIGHT | DT_END_ELLIPSIS | DT_NOPREFIX, TRANSPARENT,
            {0, 0, 60, 20}, true},
        {u"Row text", plain_font, DT_LEFT | DT_NOPREFIX, TRANSPARENT, {60, 0, 70, 20}, true},
        {u"R&ow", plain_font, DT_LEFT, TRANSPARENT, {0, 0, width, height}, false},
        {u"Row text", underlined_font, DT_LEFT | DT_NOPREFIX, TRANSPARENT, {0, 0, width, height}, false},
        {u"Row text", plain_font, DT_LEFT | DT_NOPREFIX, OPAQUE, {0, 0, width, height}, false},
    };
    std::uint32_t seed = 17;
    int changed = 0;
    auto next = [&] { return static_cast<std::uint16_t>((seed = seed * 1664525u + 1013904223u) >> 16); };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto onto = create_memory_surface(onto_width, onto_height);
        // Odd cases put the key colour in every seventh column; otherwise every fifth column
        // already carries the flag. Both kinds of pixel must come through unchanged where no ink
        // falls on them.
        for (int y = 0; y < onto_height; ++y)
            for (int x = 0; x < onto_width; ++x)
                onto->row(y)[x] = i % 2 && x % 7 == 0
                    ? key_colour
                    : static_cast<std::uint16_t>(next() | (x % 5 == 0 ? flag : 0));
        // The long way: the pixels copied into a context's surface, drawn, and copied back flagged.
        std::vector<std::uint16_t> expected = pixels_of(*onto);
        auto canvas = create_gdi_surface(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                canvas->row(y)[x] = onto->row(y + shift.y)[x + shift.x];
        HDC dc = canvas->dc();
        const HGDIOBJ old = SelectObject(dc, c.font);
        SetBkMode(dc, c.mode);
        SetTextColor(dc, RGB(20, 140, 250));
        RECT rect {0, 0, width, height};
        const std::vector<std::uint16_t> was = pixels_of(*canvas);
        DrawText(dc, c.text, -1, &rect, DT_SINGLELINE | c.format);
        for (int y = c.area.top; y < c.area.bottom; ++y)
            for (int x = c.area.left; x < c.area.right; ++x) {
                const std::uint16_t before = was[static_cast<std::size_t>(y * width + x)],
                                    drawn = canvas->row(y)[x];
                changed += drawn != before;
                // The line's pixel (20, 4) belongs at (4 + 6) * 90 + 20 + 11 = 931 in the target.
                // A changed pixel gets the flag and an unchanged one keeps its old value, with no
                // flag added.
                expected[static_cast<std::size_t>((y + shift.y) * onto_width + x + shift.x)]
                    = drawn == before ? before : static_cast<std::uint16_t>(drawn | flag);
            }
        // Taken before the call under test, since a declined line must leave the target exactly
        // like this.
        const std::vector<std::uint16_t> untouched = pixels_of(*onto);
        // The rectangle was handed to DrawText by pointer, so it is set again before it is used as
        // input.
        rect = {0, 0, width, height};
        // The context supplies font, mode and colour, while the pixels go to the other surface.
        // The rectangle and the area are in the line's own coordinates, and the shift carries them
        // over.
        const bool done
            = draw_text_onto(dc, c.text, -1, rect, DT_SINGLELINE | c.format, c.area, *onto, shift, flag);
        const std::vector<std::uint16_t> pixels = pixels_of(*onto);
        EXPECT_EQ(done, c.drawn_onto) << "case " << i;
        EXPECT_EQ(pixels, done ? expected : untouched) << "case " << i;
        SelectObject(dc, old);
    }
    // If no case had left any ink, a call that drew nothing could pass as well.
    EXPECT_GT(changed, 0);
    DeleteObject(plain_font);
    DeleteObject(underlined_font);
}

namespace {

// Gives a different text for each depth used here: 0 is Aa, 26 is Ab and 39 is Nb.
std::u16string nested_label(std::size_t depth)
{
    return u"level " + std::u16string(1, static_cast<char16_t>(u'A' + depth % 26))
        + std::u16string(1, static_cast<char16_t>(u'a' + depth / 26));
}

// Draws line depth and, while readying its ink, the lines after it, so that every line is held
// at once.
void draw_nested(std::vector<std::unique_ptr<GdiSurface>>& surfaces, std::size_t depth)
{
    // One past the last surface ends the recursion, so the innermost callback draws nothing more
    // and returns.
    if (depth == surfaces.size())
        return;
    HDC dc = surfaces[depth]->dc();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(200, 30, 90));
    auto ready = [&](RECT&) {
        draw_nested(surfaces, depth + 1);
        return true;
    };
    // A local of this call, so the text stays alive until the nested lines are done and this line
    // has been drawn.
    const std::u16string label = nested_label(depth);
    RECT rect {0, 0, 60, 20};
    draw_text_with_ink(dc, label.c_str(), -1, &rect, DT_SINGLELINE | DT_LEFT, InkReady(ready));
}

} // namespace

// Lines held all at once, more than a thread keeps, each draw as the first line drawn.
TEST(GdiText, lines_held_all_at_once_beyond_those_kept_each_draw_as_the_first_line_drawn)
{
    std::vector<std::unique_ptr<GdiSurface>> surfaces;
    for (int i = 0; i < 40; ++i)
        surfaces.push_back(create_gdi_surface(60, 24));
    draw_nested(surfaces, 0);
    for (std::size_t depth = 0; depth < surfaces.size(); ++depth) {
        const std::u16string label = nested_label(depth);
        std::vector<std::uint16_t> expected;
        // Repeats the settings of draw_nested on a new thread, where no line is remembered or
        // held. Mode, colour, rectangle and surface size have to stay the same in both places.
        std::thread([&] {
            auto alone = create_gdi_surface(60, 24);
            HDC dc = alone->dc();
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(200, 30, 90));
            RECT rect {0, 0, 60, 20};
            DrawText(dc, label.c_str(), -1, &rect, DT_SINGLELINE | DT_LEFT);
            expected = pixels_of(*alone);
        }).join();
        EXPECT_EQ(pixels_of(*surfaces[depth]), expected) << "depth " << depth;
    }
}
