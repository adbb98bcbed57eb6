/*
 * Checks how an IconElement puts a platform icon onto a 16-bit surface, which size it takes and
 * when it asks for a redraw. The fixture loads one icon and also fetches its IconImage, so painted
 * pixels can be compared with the icon's own coverage and colours. Each test builds its own
 * element, while the handle stays with the fixture, which destroys it after the test.
 */
#include "home/icon_element.h"

#include "gui/graphics/render_surface.h"
#include "home_fixture.h"
#include "platform/gdi/icon_image.h"
#include "platform/gdi/icons.h"

#include <gtest/gtest.h>

namespace {

using home::IconElement;
using home::TakeDesignSize;

constexpr std::uint16_t background = 0x1234;
constexpr std::uint16_t drawn_flag = 0x20;

class IconElementTest : public test::HomeSkinTest {
protected:
    void SetUp() override
    {
        // The base goes first: it builds the skin that the design size test loads its node from.
        HomeSkinTest::SetUp();
        icon = platform::LoadIcon(nullptr, platform::MAKEINTRESOURCE(130));
        ASSERT_NE(icon, nullptr);
        picture = platform::icon_image_of(icon);
    }
    void TearDown() override { platform::DestroyIcon(icon); }

    static void clear(gui::RenderSurface& surface, std::uint16_t colour)
    {
        for (int y = 0; y < surface.size().y; ++y)
            for (int x = 0; x < surface.size().x; ++x)
                surface.view()->row(y)[x] = colour;
    }

    platform::HICON icon = nullptr;
    std::shared_ptr<const platform::IconImage> picture;
};

TEST_F(IconElementTest, drawing_changes_exactly_the_covered_pixels_and_flags_them)
{
    IconElement element;
    element.set_hicon(icon, TakeDesignSize::no);
    gui::RenderSurface surface({48, 48});
    clear(surface, background);
    element.paint(surface, {5, 7});

    int covered = 0;
    int uncovered = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const std::uint16_t got = surface.view()->row(y)[x];
            // Surface to icon coordinates: with the icon painted at (5, 7), x = 5 is its column 0
            // and x = 36 its column 31, while x = 37 gives 32 and counts as outside.
            const int ix = x - 5;
            const int iy = y - 7;
            if (ix >= 0 && iy >= 0 && ix < 32 && iy < 32 && picture->covers(ix, iy)) {
                ++covered;
                ASSERT_EQ(got, picture->pixel(ix, iy) | drawn_flag) << x << "," << y;
            } else {
                ++uncovered;
                ASSERT_EQ(got, background) << x << "," << y;
            }
        }
    }
    EXPECT_GT(covered, 0);
    // 2304 - 1024 = 1280 pixels lie outside the icon's square, so a larger count proves that the
    // icon also has uncovered pixels and that they kept the background.
    EXPECT_GT(uncovered, 48 * 48 - 32 * 32);
}

TEST_F(IconElementTest, a_covered_pixel_of_the_background_colour_keeps_its_value_unflagged)
{
    // Filling the surface with the icon's own colour at (16, 16) makes drawing there change
    // nothing, and an unchanged pixel must not gain the flag.
    const std::uint16_t same = picture->pixel(16, 16);
    ASSERT_TRUE(picture->covers(16, 16));
    IconElement element;
    element.set_hicon(icon, TakeDesignSize::no);
    gui::RenderSurface surface({32, 32});
    clear(surface, same);
    element.paint(surface, {0, 0});
    EXPECT_EQ(surface.view()->row(16)[16], same);
}

// Mended fault: an icon reaching past the target's left or top edge copied a background shifted
// by the overhang back over the target.
TEST_F(IconElementTest, an_icon_past_the_top_left_edge_keeps_the_background_in_place)
{
    IconElement element;
    // Each pixel gets a different value, since x stays below 64, so a background copied back 10
    // columns or 6 rows off would show.
    gui::RenderSurface surface({32, 32});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            surface.view()->row(y)[x] = static_cast<std::uint16_t>(y * 64 + x);
    element.paint(surface, {-10, -6});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(surface.view()->row(y)[x], y * 64 + x) << x << "," << y;
}

TEST_F(IconElementTest, the_design_size_follows_the_skin_only_when_asked)
{
    auto loaded = std::make_unique<IconElement>();
    loaded->load_from_skin(*skin, u"Icon");
    EXPECT_EQ(loaded->design_size(), (gui::Pair {24, 24}));
    loaded->set_hicon(icon, TakeDesignSize::yes);
    EXPECT_EQ(loaded->icon_size(), (gui::Pair {24, 24}));
    EXPECT_EQ(loaded->design_size(), (gui::Pair {24, 24}));

    IconElement plain;
    // Without the request the icon's own 32 by 32 replaces even a design size set by hand.
    plain.set_design_size({24, 24});
    plain.set_hicon(icon, TakeDesignSize::no);
    EXPECT_EQ(plain.design_size(), (gui::Pair {32, 32}));
}

TEST_F(IconElementTest, setting_the_same_handle_again_asks_for_no_redraw)
{
    gui::Element parent;
    parent.insert_child(std::make_unique<IconElement>(), 0);
    auto& element = static_cast<IconElement&>(*parent.child(0));
    element.set_hicon(icon, TakeDesignSize::no);
    gui::RenderSurface surface({32, 32});
    // Both are painted before dirty is read, so that a mark left by the insertion or by the first
    // handle is not taken for one made by the second set_hicon.
    parent.render(surface, {0, 0});
    element.render(surface, {0, 0});
    ASSERT_FALSE(element.dirty());
    element.set_hicon(icon, TakeDesignSize::no);
    EXPECT_FALSE(element.dirty());
    element.set_hicon(nullptr, TakeDesignSize::no);
    EXPECT_TRUE(element.dirty());
}

} // namespace
