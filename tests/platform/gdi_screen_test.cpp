/*
 * Checks how GDI drawing reaches the headless screen and how it is read back. Pixels start in a
 * memory surface, pass through BitBlt to a window's paint context or the screen context, and are
 * then looked up in the last presented frame. The count of presented frames tells whether a step
 * showed something or left the screen alone. Because one Screen serves all the cases, the fixture
 * presents a black frame before each of them.
 */
#include "platform/display/display_kit.h"
#include "platform/display/screen.h"
#include "platform/fail_switch.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/host_settings.h"
#include "platform/ui/ui_test_support.h"

#include <cstdlib>
#include <vector>

using namespace platform;

namespace {

// Both are 16-bit colours with 5 bits of red, 6 of green and 5 of blue, and both differ from the
// black the screen starts with.
constexpr std::uint16_t red = 0xF800;
constexpr std::uint16_t blue = 0x001F;

class GdiScreen : public UiTest {
protected:
    void SetUp() override
    {
        setenv("CORVANE_DISPLAY", "headless", 1);
        UiTest::SetUp();
        // The screen lives as long as the process: each case starts from a black one, whatever
        // the cases before it showed.
        const std::vector<std::uint16_t> black(240 * 320, 0);
        // The pitch is in bytes: 240 pixels of 2 bytes make 480.
        screen.present(black.data(), 480, 240, 320);
        window = make_window(u"main", WS_VISIBLE);
    }

    static std::unique_ptr<GdiSurface> filled(int width, int height, std::uint16_t colour)
    {
        auto surface = create_gdi_surface(width, height);
        for (int y = 0; y < height; ++y)
            std::fill_n(surface->row(y), width, colour);
        return surface;
    }

    // Paints the whole client area of the window through BeginPaint and BitBlt.
    void paint(std::uint16_t colour, int width, int height)
    {
        auto pixels = filled(width, height, colour);
        PAINTSTRUCT ps;
        // A failed ASSERT leaves only this helper, not the test that called it; the calling test
        // goes on to its own checks.
        ASSERT_NE(BeginPaint(window, &ps), nullptr);
        EXPECT_TRUE(BitBlt(ps.hdc, 0, 0, width, height, pixels->dc(), 0, 0, SRCCOPY));
        EndPaint(window, &ps);
    }

    Screen& screen = Screen::instance();
    HWND window = nullptr;
};

} // namespace

TEST_F(GdiScreen, a_painted_window_appears_on_the_screen_where_it_stands)
{
    // The window covers columns 20 to 59 and rows 30 to 79, so the checks below take its first and
    // last pixel and the neighbours just outside at 19 and 60.
    MoveWindow(window, 20, 30, 40, 50, TRUE);
    auto before = screen.presented_count();
    paint(red, 40, 50);
    EXPECT_EQ(screen.presented_count(), before + 1);
    Frame frame = screen.last_frame();
    ASSERT_EQ(frame.width, 240);
    ASSERT_EQ(frame.height, 320);
    EXPECT_EQ(frame.at(20, 30), red);
    EXPECT_EQ(frame.at(59, 79), red);
    EXPECT_EQ(frame.at(19, 30), 0);
    EXPECT_EQ(frame.at(60, 79), 0);

    // A window standing partly off the screen shows its visible part; the rest of the screen
    // keeps what it showed.
    MoveWindow(window, -10, 300, 40, 50, TRUE);
    // The window now spans columns -10 to 29 and rows 300 to 349, of which 0 to 29 and 300 to 319
    // are visible. The red at (20, 30) stays because moving the window does not clear its old
    // place.
    paint(blue, 40, 50);
    frame = screen.last_frame();
    EXPECT_EQ(frame.at(0, 300), blue);
    EXPECT_EQ(frame.at(29, 319), blue);
    EXPECT_EQ(frame.at(30, 300), 0);
    EXPECT_EQ(frame.at(20, 30), red);
}

TEST_F(GdiScreen, a_paint_that_draws_nothing_or_a_hidden_window_leaves_the_screen_alone)
{
    auto before = screen.presented_count();
    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(window, &ps), nullptr);
    EndPaint(window, &ps);
    ShowWindow(window, SW_HIDE);
    // The blit itself must still succeed for a hidden window, as paint expects; it just never
    // becomes a presented frame.
    paint(red, 10, 10);
    EXPECT_EQ(screen.presented_count(), before);
}

TEST_F(GdiScreen, screen_context_reads_the_last_frame_and_what_is_blitted_onto_it_is_presented)
{
    HDC screen_dc = GetDC(nullptr);
    // Starts red so that reading 0 afterwards proves the black screen was copied.
    auto capture = filled(8, 8, red);
    ASSERT_TRUE(BitBlt(capture->dc(), 0, 0, 8, 8, screen_dc, 0, 0, SRCCOPY));
    EXPECT_EQ(capture->row(7)[7], 0);

    DisplayParameters parameters;
    auto display = Display::Create(window, parameters);
    ASSERT_TRUE(display);
    display->back_buffer().row(101)[102] = blue;
    display->present();
    // Reading past the screen's edge copies only what lies on it.
    auto edge = filled(8, 8, red);
    // From (236, 316) only 4 by 4 pixels lie on the 240 by 320 screen. Pixel (3, 3) is the last
    // one copied, and (4, 4) keeps its red.
    ASSERT_TRUE(BitBlt(edge->dc(), 0, 0, 8, 8, screen_dc, 236, 316, SRCCOPY));
    EXPECT_EQ(edge->row(3)[3], 0);
    EXPECT_EQ(edge->row(4)[4], red);
    // The blue pixel at column 102, row 101 lands at column 2, row 1 of a copy taken from (100,
    // 100).
    ASSERT_TRUE(BitBlt(capture->dc(), 0, 0, 8, 8, screen_dc, 100, 100, SRCCOPY));
    EXPECT_EQ(capture->row(1)[2], blue);
    EXPECT_EQ(capture->row(0)[0], 0);

    auto before = screen.presented_count();
    auto patch = filled(4, 4, red);
    // Drawing on the screen context is presented by the blit itself, with no paint cycle. The
    // patch ends at (8, 9), and the blue pixel must survive in the new frame.
    ASSERT_TRUE(BitBlt(screen_dc, 5, 6, 4, 4, patch->dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(screen.presented_count(), before + 1);
    EXPECT_EQ(screen.last_frame().at(8, 9), red);
    EXPECT_EQ(screen.last_frame().at(102, 101), blue);
    ReleaseDC(nullptr, screen_dc);
}

TEST_F(GdiScreen, a_blit_within_one_surface_moves_overlapping_rows_intact)
{
    auto surface = create_gdi_surface(2, 4);
    for (int y = 0; y < 4; ++y)
        std::fill_n(surface->row(y), 2, static_cast<std::uint16_t>(y + 1));
    // Rows 1, 2, 3, 4 become 1, 1, 2, 3. Copying from the top down would read rows already
    // overwritten and give 1, 1, 1, 1.
    ASSERT_TRUE(BitBlt(surface->dc(), 0, 1, 2, 3, surface->dc(), 0, 0, SRCCOPY));
    EXPECT_EQ((std::vector<std::uint16_t> {
                  surface->row(0)[0], surface->row(1)[0], surface->row(2)[1], surface->row(3)[1]}),
        (std::vector<std::uint16_t> {1, 1, 2, 3}));
    // The opposite direction needs the opposite order: copying from the bottom up would spread the
    // last 3 into row 0.
    ASSERT_TRUE(BitBlt(surface->dc(), 0, 0, 2, 3, surface->dc(), 0, 1, SRCCOPY));
    EXPECT_EQ(surface->row(0)[0], 1);
    EXPECT_EQ(surface->row(2)[0], 3);
}

TEST_F(GdiScreen, blits_with_bad_arguments_fail)
{
    auto surface = create_gdi_surface(4, 4);
    HDC dc = surface->dc();
    struct Case {
        HDC dest;
        int width;
        DWORD rop;
    } cases[] = {{dc, -1, SRCCOPY}, {dc, 4, 0x00EE0086}, {nullptr, 4, SRCCOPY}};
    for (const auto& c : cases) {
        // Cleared for each case, so the error checked cannot be left over from the one before.
        SetLastError(0);
        EXPECT_FALSE(BitBlt(c.dest, 0, 0, c.width, 4, dc, 0, 0, c.rop));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The arguments below are valid, so the failure comes from the switch, which holds for the
    // lifetime of this object.
    ScopedFailure failing("BitBlt");
    EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, dc, 0, 0, SRCCOPY));
}

TEST_F(GdiScreen, device_caps_give_the_turned_screen_and_a_surface_its_own_size)
{
    set_host_setting("screen_width", "480");
    set_host_setting("screen_height", "640");
    set_host_setting("screen_dpi", "192");
    set_host_setting("screen_orientation", "1");
    HDC screen_dc = GetDC(nullptr);
    // Orientation 1 swaps the sides, so the 480 by 640 settings read as 640 across and 480 down.
    EXPECT_EQ(GetDeviceCaps(screen_dc, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(screen_dc, VERTRES), 480);
    EXPECT_EQ(GetDeviceCaps(screen_dc, LOGPIXELSY), 192);
    EXPECT_EQ(GetDeviceCaps(screen_dc, BITSPIXEL), 16);
    auto surface = create_gdi_surface(7, 5);
    EXPECT_EQ(GetDeviceCaps(surface->dc(), HORZRES), 7);
    EXPECT_EQ(GetDeviceCaps(surface->dc(), VERTRES), 5);
    EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
}
