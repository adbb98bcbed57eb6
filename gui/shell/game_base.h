#pragma once

// The layer between the platform and the application object: the main window with its
// procedure, message loop, presentation modes and frame tick. Its members are defined by idea:
// the window and loop here, input translation in game_base_input.cpp, the presentation modes
// in game_base_display.cpp, the screen capture in game_base_capture.cpp and the native edit
// control in game_base_edit.cpp.

#include "gui/elements/edit_focus.h"
#include "gui/elements/events.h"
#include "gui/shell/application_base.h"
#include "gui/shell/client_rect.h"
#include "gui/shell/screen_recorder.h"
#include "gui/shell/smartphone.h"
#include "gui/shell/window_message_sink.h"
#include "platform/display/display_kit.h"
#include "platform/display/screen_geometry.h"
#include "platform/shell/menu_bar.h"
#include "platform/ui/window.h"

#include <memory>
#include <string>
#include <vector>

namespace gui {

class Application;
class Element;

class GameBase final : public ApplicationBase, public EditFocus {
public:
    static constexpr platform::UINT_PTR frame_timer = 1;
    // At 40 ms the timer gives at most 25 frames a second.
    static constexpr platform::UINT frame_timer_ms = 40;
    // Lies above WM_USER, so it cannot be mistaken for a system message.
    static constexpr platform::UINT command_word_message = platform::WM_USER + 34;
    // The value pen_up_x and pen_up_y start with, far outside the coordinates of a screen.
    static constexpr int no_pen_up = -1000000;

    GameBase(Application& application, const std::u16string& name);
    ~GameBase() override;

    void message_loop();
    // One full-screen frame.
    void frame_tick(bool skip_same_tick);
    ClientRect client_rect() const;
    void layout_window();

    static platform::LRESULT static_window_proc(
        platform::HWND window, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT window_proc(
        platform::HWND window, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

    void enter_fullscreen(int orientation);
    void enter_windowed(bool task_bar_shown);
    void set_game_keys(bool on);
    void minimize();
    void restore();
    // Stops the loop's polling and the timer's animation; on_activate clears the flag again.
    void idle_until_input() { idle = true; }
    void capture_screen();
    void resolution_changed();
    // Not owned; null detaches it.
    void set_calendar_sink(WindowMessageSink* sink);

    platform::HWND window() const { return main_window; }
    // Null while windowed and while an element is being edited, so callers have to check it.
    platform::Display* display() const { return display_kit.get(); }
    // Tells the wanted mode: it stays false while an edit is open over full screen, though the
    // display is gone.
    bool windowed() const { return windowed_mode; }
    bool game_keys() const { return game_keys_on; }
    int menu_bar_height() const { return menu_height; }
    // The menu resource the menu bar was made from.
    platform::UINT menu_bar_resource() const { return menu_bar.nToolBarId; }
    EditElement* focused_edit() const override { return edit_focus; }
    // Opens the native edit control over the element, refreshes it, or closes it (null).
    void set_edit_focus(EditElement* element) override;
    // The control's text without carriage returns.
    std::u16string edit_text() const;
    platform::HWND edit_window() const { return edit_control; }
    platform::HWND input_panel_window() const { return sip_control; }
    platform::HBRUSH edit_brush() const { return edit_background; }
    platform::DWORD input_panel_preference() const { return sip_preference; }
    ScreenRecorder* recorder() const { return screen_recorder.get(); }
    const platform::ScreenGeometry& metrics() const { return display_metrics; }
    // The words not served yet, oldest first.
    const std::vector<std::u16string>& command_words() const { return word_queue; }

private:
    bool create_main_window();
    void on_create();
    void on_activate(platform::WPARAM wParam);
    void on_paint();
    void on_close();
    void on_key(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);
    void on_char(platform::WPARAM wParam, platform::LPARAM lParam);
    void on_timer();
    void on_pointer(platform::UINT message, platform::LPARAM lParam);
    void on_capture_changed();
    void on_hot_key(platform::WPARAM wParam, platform::LPARAM lParam);
    void on_copy_data(platform::LPARAM lParam);
    void on_command_word();
    void paint_full_screen();
    void open_edit(EditElement& element);
    void refresh_edit(EditElement& element, EditElement* previous);
    void close_edit();
    void on_command(platform::WPARAM wParam, platform::LPARAM lParam);
    platform::LRESULT on_edit_colours(platform::HDC dc);
    static platform::UINT menu_resource();
    // A move of the pen, or its press, which sets the event's down flag.
    enum class PenAction { move, press };
    PointerEvent pointer_event(platform::LPARAM lParam, PenAction action) const;
    static double clamped_step(platform::DWORD elapsed_ms);

    // What a pass of the loop reads while nothing happens comes first, in one or two lines.
    Application& app;
    bool inactive = false;
    bool idle = false;
    bool windowed_mode = true;
    platform::DWORD last_tick = 0;
    std::unique_ptr<platform::Display> display_kit;
    std::unique_ptr<ScreenRecorder> screen_recorder;
    EditElement* edit_focus = nullptr;
    platform::DisplayParameters display_parameters;
    platform::ScreenGeometry display_metrics;
    platform::MSG loop_message;
    platform::HWND main_window = nullptr;
    int pen_up_x = no_pen_up;
    int pen_up_y = no_pen_up;
    platform::HWND edit_control = nullptr;
    platform::HWND sip_control = nullptr;
    platform::HBRUSH edit_background = nullptr;
    platform::DWORD sip_preference = 0;
    int menu_height = 0;
    platform::SHMENUBARINFO menu_bar;
    bool task_bar_shown = true;
    bool game_keys_on = true;
    std::unique_ptr<platform::GdiSurface> back_surface;
    std::vector<std::u16string> word_queue;
    WindowMessageSink* calendar_sink = nullptr;
};

} // namespace gui
