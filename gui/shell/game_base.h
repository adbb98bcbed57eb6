#pragma once

// The layer between the platform and the application object: the process-wide application
// base, and the main window with its procedure, message loop, presentation modes and frame
// tick.

#include "foundation/active.h"
#include "gui/elements/events.h"
#include "gui/shell/screen_recorder.h"
#include "gui/shell/singleton.h"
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

// One per process: the module, the application's name, its window class name and the
// active-object scheduler.
class ApplicationBase : private Singleton<ApplicationBase> {
public:
    ApplicationBase(platform::HINSTANCE module, const std::u16string& name);
    virtual ~ApplicationBase();

    static ApplicationBase* instance();

    platform::HINSTANCE module() const { return module_handle; }
    const std::u16string& class_name() const { return window_class; }
    const std::u16string& name() const { return application_name; }
    foundation::CActiveScheduler& scheduler() { return *active_objects; }

private:
    platform::HINSTANCE module_handle = nullptr;
    std::u16string window_class;
    std::u16string application_name;
    std::unique_ptr<foundation::CActiveScheduler> active_objects;
};

// Where the calendar store hears of appointment changes: every message of the main window is
// offered to it before the default handling.
class WindowMessageSink {
public:
    virtual ~WindowMessageSink() = default;
    virtual void set_window(platform::HWND window) = 0;
    virtual void on_window_message(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
        = 0;
};

// The usable client area, with the screen's orientation and density.
struct ClientRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int orientation = 0;
    int dots_per_inch = 96;
};

class GameBase final : public ApplicationBase {
public:
    static constexpr platform::UINT_PTR frame_timer = 1;
    static constexpr platform::UINT frame_timer_ms = 40;
    static constexpr platform::UINT command_word_message = platform::WM_USER + 34;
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
    void idle_until_input() { idle = true; }
    void capture_screen();
    void resolution_changed();
    // Not owned; null detaches it.
    void set_calendar_sink(WindowMessageSink* sink);

    platform::HWND window() const { return main_window; }
    platform::Display* display() const { return display_kit.get(); }
    bool windowed() const { return windowed_mode; }
    bool inactive_now() const { return inactive; }
    bool idle_now() const { return idle; }
    bool game_keys() const { return game_keys_on; }
    int menu_bar_height() const { return menu_height; }
    // The menu resource the menu bar was made from.
    platform::UINT menu_bar_resource() const { return menu_bar.nToolBarId; }
    Element* focused_edit() const { return edit_focus; }
    ScreenRecorder* recorder() const { return screen_recorder.get(); }
    const platform::ScreenGeometry& metrics() const { return display_metrics; }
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
    static platform::UINT menu_resource();
    PointerEvent pointer_event(platform::LPARAM lParam, bool down) const;
    static double clamped_step(platform::DWORD elapsed_ms);

    Application& app;
    platform::MSG loop_message;
    platform::HWND main_window = nullptr;
    bool inactive = false;
    bool idle = false;
    int pen_up_x = no_pen_up;
    int pen_up_y = no_pen_up;
    Element* edit_focus = nullptr;
    platform::DWORD sip_preference = 0;
    int menu_height = 0;
    platform::SHMENUBARINFO menu_bar;
    platform::DWORD last_tick = 0;
    std::unique_ptr<platform::Display> display_kit;
    bool windowed_mode = true;
    bool task_bar_shown = true;
    bool game_keys_on = true;
    platform::DisplayParameters display_parameters;
    std::unique_ptr<platform::GdiSurface> back_surface;
    std::vector<std::u16string> word_queue;
    platform::ScreenGeometry display_metrics;
    std::unique_ptr<ScreenRecorder> screen_recorder;
    WindowMessageSink* calendar_sink = nullptr;
};

// Whether the device is a smartphone (no touch screen), asked of the system each time; the
// cached form keeps the first answer for the life of the process.
bool detect_smartphone();
bool is_smartphone();

} // namespace gui
