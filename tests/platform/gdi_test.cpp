/*
 * Checks memory surfaces and GDI text without any window. Surfaces are tested for row padding,
 * zeroed pixels and refused sizes; fonts are created, selected into a context and measured or
 * drawn through it. The text tests follow the usual GDI order: keep the object SelectObject
 * returns, select it back, then delete the font.
 */
#include "platform/gdi/gdi.h"

#include "platform/fail_switch.h"
#include "platform/gdi/surface.h"

#include <gtest/gtest.h>
#include <vector>

using namespace platform;

namespace {

// Callers pass negative heights, which in GDI ask for a character height rather than a cell
// height. At most LF_FACESIZE - 1 units of the face name are copied, so a long name cannot overrun
// the array.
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
    // Three 2-byte pixels take 6 bytes, rounded up to a multiple of four: 8. The surface of width
    // 5 below goes from 10 to 12 the same way.
    EXPECT_EQ(surface->pitch(), 8);
    EXPECT_EQ(surface->row(1)[2], 0);
    // Cast to bytes because row gives 16-bit pointers, whose difference would count pixels.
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
    // The cell height includes the space above the characters, so it may exceed the 12 asked for
    // but not fall below it.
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
    // A null object is refused with a null result and changes nothing; the metrics and the return
    // value of the next SelectObject both show that the big font is still in place.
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
    // Counts UTF-16 units, not characters: a, b, two for the surrogate pair, and c.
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
    // With no place given for the fit, the maximum width is ignored, so -1 does no harm.
    GetTextExtentExPoint(dc, text, 2, -1, nullptr, nullptr, &two);
    EXPECT_EQ(two.cx, extents[1]);
    // The limit is exactly the width of "ab", which shows that text reaching the limit still fits.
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
    // The surface starts at zero and no text background is painted, so any nonzero pixel below is
    // ink.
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
    // Without DT_NOPREFIX the ampersand marks the next letter and takes no width of its own, so
    // "&Mx" measures the same as "Mx".
    DrawText(surface->dc(), u"&Mx", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    RECT plain {0, 0, 0, 0};
    DrawText(surface->dc(), u"Mx", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(calc.right, plain.right);
    SelectObject(surface->dc(), old);
    DeleteObject(font);
}
