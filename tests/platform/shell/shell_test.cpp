/*
 * Checks the shell calls that programs use for full screen, input panel, game keys and message
 * boxes. Most tests make a window, call the function and compare its result with state that can be
 * read back, such as shell_chrome or open_dialogs. ScopedFailure makes a named call fail until the
 * end of its scope, so it comes last in the tests that use it. The message box tests choose the
 * headless display first.
 */
#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/shell/full_screen.h"
#include "platform/shell/game_keys.h"
#include "platform/shell/input_panel.h"
#include "platform/shell/menu_bar.h"
#include "platform/shell/message_box.h"
#include "platform/ui/ui_test_support.h"

#include <cstdlib>
#include <thread>

using namespace platform;

namespace {

// Message boxes here must not open real dialogs on a developer's desktop.
void use_headless_display()
{
    // Has to run before the first MessageBox of a test. It replaces an existing value and stays
    // set for the rest of the process.
    setenv("CORVANE_DISPLAY", "headless", 1);
}

} // namespace

TEST_F(UiTest, full_screen_hides_and_shows_the_task_bar_and_refuses_contradictions)
{
    HWND window = make_window(u"main", WS_VISIBLE);
    ASSERT_TRUE(SHFullScreen(window, SHFS_HIDESIPBUTTON | SHFS_HIDETASKBAR));
    EXPECT_FALSE(shell_chrome().task_bar_shown);
    EXPECT_FALSE(shell_chrome().sip_button_shown);
    ASSERT_TRUE(SHFullScreen(window, SHFS_SHOWSIPBUTTON | SHFS_SHOWTASKBAR));
    EXPECT_TRUE(shell_chrome().task_bar_shown);
    EXPECT_TRUE(shell_chrome().sip_button_shown);

    // Asking to show and hide the same bar is refused, as is a missing window. The bars are
    // showing at this point, so the final check proves that none of the refused calls hid one.
    EXPECT_FALSE(SHFullScreen(window, SHFS_SHOWTASKBAR | SHFS_HIDETASKBAR));
    EXPECT_FALSE(SHFullScreen(nullptr, SHFS_HIDETASKBAR));
    ScopedFailure failing("SHFullScreen");
    EXPECT_FALSE(SHFullScreen(window, SHFS_HIDETASKBAR));
    EXPECT_TRUE(shell_chrome().task_bar_shown);
}

TEST_F(UiTest, raising_the_input_panel_shrinks_the_visible_desktop_and_tells_our_windows)
{
    set_host_setting("screen_width", "480");
    set_host_setting("screen_height", "640");
    set_host_setting("screen_dpi", "192");
    HWND window = make_window(u"main", WS_VISIBLE);
    SIPINFO info;
    info.cbSize = sizeof info;
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 640 - 52); // menu bar at double density

    ASSERT_TRUE(SHSipPreference(window, SIP_UP));
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    EXPECT_EQ(info.fdwFlags & SIPF_ON, SIPF_ON);
    // The panel takes a further 160 pixels above the menu bar: 640 - 52 = 588 without it and 428
    // with it.
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 640 - 52 - 160);
    MSG msg;
    // Using one message as both ends of the range ignores whatever else is queued for the window.
    ASSERT_TRUE(PeekMessage(&msg, window, WM_SETTINGCHANGE, WM_SETTINGCHANGE, PM_REMOVE));
    EXPECT_EQ(msg.wParam, SPI_SETSIPINFO);

    ASSERT_TRUE(SHSipPreference(window, SIP_DOWN));
    EXPECT_FALSE(input_panel_up());
    info.cbSize = 4;
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    // The right size is put back so that the next refusal can come only from the failure switch.
    info.cbSize = sizeof info;
    ScopedFailure failing("SHSipInfo");
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
}

TEST(GameKeys, open_and_close_are_observable_and_do_not_nest)
{
    EXPECT_FALSE(game_keys_open());
    EXPECT_EQ(GXOpenInput(), 1);
    EXPECT_TRUE(game_keys_open());
    // A second open is refused and not counted, so a single close ends the session and another
    // close returns 0.
    EXPECT_EQ(GXOpenInput(), 0);
    EXPECT_EQ(GXCloseInput(), 1);
    EXPECT_FALSE(game_keys_open());
    EXPECT_EQ(GXCloseInput(), 0);
}

TEST_F(UiTest, headless_message_box_is_a_dialog_window_until_dismissed)
{
    use_headless_display();
    HWND owner = make_window(u"Corvane", WS_VISIBLE);
    // MessageBox does not return until the box is dismissed, so a second thread has to find and
    // close it.
    std::thread tool([] {
        // Stands for the device tool: waits for the box, reads it and closes it.
        std::vector<OpenDialog> dialogs;
        // Tries up to 500 times with 2 ms between, about one second in all, since the box may not
        // be open yet when the thread starts.
        for (int i = 0; i < 500 && dialogs.empty(); ++i) {
            dialogs = open_dialogs();
            if (dialogs.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].caption, u"Corvane");
        EXPECT_EQ(dialogs[0].text, u"Please run links\n");
        EXPECT_EQ(dialogs[0].pid, GetCurrentProcessId());
        EXPECT_EQ(FindWindow(dialog_class_name, u"Corvane"), dialogs[0].window);
        EXPECT_EQ(GetForegroundWindow(), dialogs[0].window);
        EXPECT_TRUE(dismiss_dialog(dialogs[0].window));
    });
    EXPECT_EQ(MessageBox(owner, u"Please run links\n", u"Corvane", MB_OK), IDOK);
    tool.join();
    EXPECT_TRUE(open_dialogs().empty());
    EXPECT_FALSE(dismiss_dialog(owner)); // Not a dialog.
}

TEST_F(UiTest, quit_during_a_message_box_closes_it_and_still_ends_the_loop)
{
    use_headless_display();
    // The quit request is already waiting when the box opens. The box gives up with IDCANCEL but
    // must pass the request on, so GetMessage still returns 0 with exit code 3.
    PostQuitMessage(3);
    EXPECT_EQ(MessageBox(nullptr, u"text", u"caption", MB_OKCANCEL), IDCANCEL);
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3u);
    ScopedFailure failing("MessageBox");
    // A box that could not be shown returns 0, which differs from every button's result.
    EXPECT_EQ(MessageBox(nullptr, u"text", u"caption", MB_OK), 0);
}
