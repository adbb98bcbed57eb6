#include "platform/gdi/gdi.h"

#include "platform/fail_switch.h"
#include "platform/gdi/surface.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

HFONT make_font(const char16_t* face, LONG height, LONG weight = FW_NORMAL)
{
    LOGFONTW desc;
    desc.lfHeight = height;
    desc.lfWeight = weight;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        desc.lfFaceName[i] = face[i];
    return CreateFontIndirect(&desc);
}

} // namespace

TEST(GdiSurface, surfaces_are_zeroed_padded_and_refuse_empty_sizes)
{
    auto surface = create_memory_surface(3, 2);
    ASSERT_TRUE(surface);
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
    SelectObject(dc, unknown);
    ASSERT_TRUE(GetTextMetrics(dc, &metrics));
    EXPECT_GT(metrics.tmHeight, 0);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(tahoma));
    EXPECT_TRUE(DeleteObject(unknown));
    EXPECT_FALSE(DeleteObject(tahoma));
    ReleaseDC(nullptr, dc);
}

TEST(GdiText, selecting_a_null_font_keeps_the_context_font)
{
    HDC dc = GetDC(nullptr);
    HFONT big = make_font(u"Tahoma", -30);
    HGDIOBJ old = SelectObject(dc, big);
    EXPECT_NE(old, nullptr);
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
    GetTextExtentExPoint(dc, text, 2, -1, nullptr, nullptr, &two);
    EXPECT_EQ(two.cx, extents[1]);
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
    RECT rect {0, 0, 10, 20};
    EXPECT_GT(DrawText(surface->dc(), u"MMMM", -1, &rect, DT_SINGLELINE | DT_NOPREFIX), 0);
    int inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            if (surface->row(y)[x]) {
                EXPECT_LT(x, 10);
                ++inked;
            }
    EXPECT_GT(inked, 0);
    RECT calc {0, 0, 0, 0};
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
    LOGFONTW underlined {};
    underlined.lfHeight = -15;
    underlined.lfItalic = 1;
    underlined.lfUnderline = 1;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), underlined.lfFaceName);
    const HFONT fonts[]
        = {make_font(u"Tahoma", -12), CreateFontIndirect(&underlined), make_font(u"Tahoma", -26)};
    const char16_t* texts[] = {u"jfly &Wave", u"A rather long line", u"W"};
    const UINT aligns[] = {DT_LEFT | DT_TOP, DT_CENTER | DT_VCENTER, DT_RIGHT | DT_BOTTOM};
    const RECT rects[] = {{2, 3, 70, 21}, {-6, -5, 40, 12}, {10, 8, 90, 30}, {20, 2, 28, 36}};
    std::uint32_t seed = 3;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    auto surface = create_gdi_surface(60, 32);
    ASSERT_TRUE(surface);
    int round = 0, changed = 0;
    for (const RECT& rect : rects)
        for (UINT align : aligns)
            for (UINT extra : {UINT {DT_NOPREFIX}, UINT {0}, UINT {DT_END_ELLIPSIS}}) {
                const UINT format = DT_SINGLELINE | align | extra;
                HDC dc = surface->dc();
                SelectObject(dc, fonts[round % 3]);
                SetBkMode(dc, round % 2 ? OPAQUE : TRANSPARENT);
                SetTextColor(dc, RGB(next() >> 24, next() >> 24, next() >> 24));
                const char16_t* text = texts[(round / 3) % 3];
                std::vector<std::uint16_t> before;
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 60; ++x)
                        before.push_back(surface->row(y)[x] = static_cast<std::uint16_t>(next() >> 16));
                const RECT ink = text_ink_rect(dc, text, -1, rect, format);
                RECT drawn = rect;
                DrawText(dc, text, -1, &drawn, format);
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 60; ++x) {
                        if (surface->row(y)[x] == before[static_cast<std::size_t>(y * 60 + x)])
                            continue;
                        ++changed;
                        ASSERT_TRUE(x >= ink.left && x < ink.right && y >= ink.top && y < ink.bottom)
                            << "round " << round << " at " << x << "," << y;
                    }
                if (ink.left < ink.right) {
                    EXPECT_GE(ink.left, std::max(0L, static_cast<long>(rect.left))) << round;
                    EXPECT_LE(ink.right, std::min(60L, static_cast<long>(rect.right))) << round;
                }
                ++round;
            }
    EXPECT_GT(changed, 1000);
    for (HFONT font : fonts)
        DeleteObject(font);
}
