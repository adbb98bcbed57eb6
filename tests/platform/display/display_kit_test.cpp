/*
 * Tests the Display object a program draws through: creation for a window, the back buffer,
 * presenting and the reported orientation. A presented frame goes from the back buffer to the
 * shared Screen instance, from which it can be read or copied into another surface. The display
 * backend is forced to headless before the base fixture and the window are set up.
 */
#include "platform/display/display_kit.h"

#include "platform/display/screen.h"
#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/ui/ui_test_support.h"

#include <cstdlib>

using namespace platform;

namespace {

class DisplayKit : public UiTest {
protected:
    void SetUp() override
    {
        setenv("CORVANE_DISPLAY", "headless", 1);
        UiTest::SetUp();
        window = make_window(u"main", WS_VISIBLE);
    }
    HWND window = nullptr;
};

} // namespace

TEST_F(DisplayKit, create_writes_the_screen_rotated_by_its_orientation_back)
{
    set_host_setting("screen_width", "480");
    set_host_setting("screen_height", "640");
    set_host_setting("screen_orientation", "1");
    // Starts from values that Create has to overwrite; the expectations below are the size and
    // orientation of the screen and a swap effect of 1.
    DisplayParameters parameters {0, 0, 0, 7};
    auto display = Display::Create(window, parameters);
    ASSERT_TRUE(display);
    EXPECT_EQ(parameters.width, 640);
    EXPECT_EQ(parameters.height, 480);
    EXPECT_EQ(parameters.orientation, 1);
    EXPECT_EQ(parameters.swap_effect, 1);
    EXPECT_EQ(display->back_buffer().width(), 640);
    EXPECT_EQ(display->back_buffer().pitch() % 4, 0);
    EXPECT_EQ(Display::orientation(), 1);
    EXPECT_EQ(Screen::instance().input_window(), window);
}

TEST_F(DisplayKit, presented_back_buffer_becomes_the_screen_and_stays_in_the_buffer)
{
    DisplayParameters parameters;
    auto display = Display::Create(window, parameters);
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->begin_frame());
    display->back_buffer().row(3)[5] = 0x07E0;
    ASSERT_TRUE(display->present());
    // The frame takes x before y, while the surface is indexed by row first: at(5, 3) is
    // row(3)[5].
    EXPECT_EQ(Screen::instance().last_frame().at(5, 3), 0x07E0);
    EXPECT_EQ(display->back_buffer().row(3)[5], 0x07E0);

    // Ten pixels wider than the screen. The white pixel at x 245 has to turn black, which shows
    // that the part beyond the screen is cleared and not left as it was.
    auto capture = create_memory_surface(250, 10);
    capture->row(0)[245] = 0xFFFF;
    copy_screen_into(*capture);
    EXPECT_EQ(capture->row(3)[5], 0x07E0);
    EXPECT_EQ(capture->row(0)[245], 0); // Beyond the 240-pixel screen.
}

TEST_F(DisplayKit, every_call_of_the_kit_can_fail)
{
    DisplayParameters parameters;
    {
        ScopedFailure failing("Display::Create");
        EXPECT_FALSE(Display::Create(window, parameters));
        EXPECT_EQ(parameters.width, 0);
    }
    auto display = Display::Create(window, parameters);
    ASSERT_TRUE(display);
    ScopedFailure no_frame("Display::begin_frame");
    ScopedFailure no_present("Display::present");
    ScopedFailure no_query("Display::orientation");
    EXPECT_FALSE(display->begin_frame());
    EXPECT_FALSE(display->present());
    // -1 lies outside the orientations 0 to 3, so it can stand for a failed query.
    EXPECT_EQ(Display::orientation(), -1);
}
