// The two presentation modes of the main window: full screen through the display kit, or
// windowed through GDI with the window timer, and the window's layout in each.

#include "foundation/log.h"
#include "gui/shell/application.h"
#include "gui/shell/game_base.h"
#include "platform/display/screen_geometry.h"
#include "platform/shell/full_screen.h"
#include "platform/shell/game_keys.h"
#include "platform/shell/input_panel.h"

namespace gui {

[[gnu::hot]] ClientRect GameBase::client_rect() const
{
    ClientRect rect;
    rect.orientation = display_metrics.orientation;
    rect.dots_per_inch = display_metrics.dpi;
    // While the native edit control is open, the windowed calculation below applies in full-screen
    // mode too, which leaves room for the input panel.
    if (!windowed_mode && edit_focus == nullptr) {
        rect.width = display_parameters.width;
        rect.height = display_parameters.height;
        rect.orientation = display_parameters.orientation;
        return rect;
    }
    // The menu bar is what covers the bottom unless the input panel is up. With a screen height of
    // 320 and a visible desktop ending at 214, the panel makes the cut 106 instead.
    int bottom_cut = menu_height;
    platform::SIPINFO sip;
    sip.cbSize = sizeof sip;
    if (!is_smartphone() && platform::SHSipInfo(platform::SPI_GETSIPINFO, 0, &sip, 0)
        && (sip.fdwFlags & platform::SIPF_ON) != 0)
        bottom_cut = display_metrics.height - sip.rcVisibleDesktop.bottom;
    if (task_bar_shown) {
        rect.left = 0;
        // The task bar is taken to be as high as the menu bar. On a screen 320 high with a bar of
        // 26 and no panel, top is 26 and height is 320 - 26 - 26 = 268.
        rect.top = menu_height;
    }
    rect.width = display_metrics.width - rect.left;
    rect.height = display_metrics.height - bottom_cut - rect.top;
    return rect;
}

void GameBase::layout_window()
{
    const int width = display_metrics.width;
    const int height = display_metrics.height;
    if (windowed_mode || edit_focus != nullptr) {
        ClientRect area = client_rect();
        platform::MoveWindow(main_window, area.left, area.top, area.width, area.height, platform::TRUE);
        platform::SHFullScreen(main_window,
            platform::SHFS_SHOWSIPBUTTON
                | (task_bar_shown ? platform::SHFS_SHOWTASKBAR : platform::SHFS_HIDETASKBAR));
        platform::MoveWindow(menu_bar.hwndMB, 0, height - menu_height, width, menu_height, platform::TRUE);
        return;
    }
    platform::MoveWindow(main_window, 0, 0, width, height, platform::TRUE);
    platform::SHFullScreen(main_window, platform::SHFS_HIDESIPBUTTON | platform::SHFS_HIDETASKBAR);
    // Parks the menu bar just below the screen's lower edge instead of destroying it, so that the
    // windowed layout can move it back.
    platform::MoveWindow(menu_bar.hwndMB, 0, height, width, menu_height, platform::FALSE);
}

void GameBase::enter_fullscreen(int orientation)
{
    // A null display kit does not count as being in full screen, so a call that was put off by an
    // open edit control can be repeated and then goes through.
    if (orientation == display_parameters.orientation && !windowed_mode && display_kit != nullptr)
        return;
    display_parameters.orientation = orientation;
    windowed_mode = false;
    // The old display is released before a new one is made for the same window.
    display_kit.reset();
    // With the edit control open only the mode and orientation are noted; no display is made, and
    // the window stays on the GDI path.
    if (edit_focus != nullptr)
        return;
    app.set_repaint();
    display_kit = platform::Display::Create(main_window, display_parameters);
    if (display_kit == nullptr) {
        // Without a display the window timer and painting through the window keep the program
        // alive, rather than a loop waiting for frames that never come.
        foundation::get_log() << "GameBase::enter_fullscreen display failed, staying windowed\n";
        windowed_mode = true;
        // A display made before stopped the timer; a failed re-make must start it again.
        platform::SetTimer(main_window, frame_timer, frame_timer_ms, nullptr);
        layout_window();
        return;
    }
    if (app.form_count() == 0)
        app.capture_screen();
    // From here on message_loop makes the frames, so the timer is no longer needed.
    platform::KillTimer(main_window, frame_timer);
    if (!game_keys_on)
        platform::GXCloseInput();
    layout_window();
}

void GameBase::enter_windowed(bool task_bar)
{
    if (windowed_mode && task_bar_shown == task_bar)
        return;
    windowed_mode = true;
    task_bar_shown = task_bar;
    // As in enter_fullscreen, an open edit control lets only the mode flags change for now.
    if (edit_focus != nullptr)
        return;
    app.set_repaint();
    display_kit.reset();
    // Without a display kit message_loop blocks in GetMessage, and the timer has to supply the
    // frames again.
    platform::SetTimer(main_window, frame_timer, frame_timer_ms, nullptr);
    layout_window();
}

void GameBase::set_game_keys(bool on)
{
    if (on == game_keys_on)
        return;
    game_keys_on = on;
    // Without a display the wish is only stored; enter_fullscreen closes the key input after
    // making the display if the flag is off.
    if (display_kit == nullptr)
        return;
    if (on)
        platform::GXOpenInput();
    else
        platform::GXCloseInput();
}

void GameBase::minimize()
{
    platform::ShowWindow(main_window, platform::SW_MINIMIZE);
}

void GameBase::restore()
{
    // A disabled window, such as the owner of an open modal dialog, is not brought forward.
    if (!platform::IsWindowEnabled(main_window))
        return;
    platform::ShowWindow(main_window, platform::SW_RESTORE);
    platform::SetForegroundWindow(main_window);
}

void GameBase::resolution_changed()
{
    platform::ScreenGeometry now = platform::current_screen_geometry();
    if (now.width != display_metrics.width || now.height != display_metrics.height
        || now.orientation != display_metrics.orientation || now.dpi != display_metrics.dpi) {
        // Stored before the listener is called, so that client_rect already gives the new size if
        // the listener asks for it.
        display_metrics = now;
        foundation::get_log() << "Application::ResolutionChanged 2\n";
        if (app.listener() != nullptr)
            app.listener()->on_resolution_changed();
    }
    // Runs even when the geometry is the same, because a change of the input panel also leads here
    // and alters the client area.
    layout_window();
}

} // namespace gui
