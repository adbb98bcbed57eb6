#include "gui/shell/game_base.h"

#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/strings.h"
#include "gui/shell/application.h"
#include "gui/shell/instance_handover.h"
#include "gui/shell/key_mapping.h"
#include "platform/display/screen.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/shell/full_screen.h"
#include "platform/shell/game_keys.h"
#include "platform/shell/input_panel.h"
#include "platform/state/clock.h"
#include "platform/state/system_info.h"
#include "platform/sync/wait.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gui {

namespace {

ApplicationBase* base_instance = nullptr;
GameBase* game_instance = nullptr;

constexpr const char16_t* hemlo_key = u"HKEY_CURRENT_USER\\Software\\Hemlo";
constexpr platform::UINT work_area_change = 47;
constexpr platform::UINT resolution_change = 0x3002;

int low_signed(platform::LPARAM value)
{
    return static_cast<std::int16_t>(platform::LOWORD(static_cast<std::uintptr_t>(value)));
}

int high_signed(platform::LPARAM value)
{
    return static_cast<std::int16_t>(platform::HIWORD(static_cast<std::uintptr_t>(value)));
}

void log_message(const char* prefix, platform::WPARAM wParam, std::int32_t code, platform::LPARAM lParam)
{
    auto& log = foundation::get_log();
    log << prefix << static_cast<unsigned long long>(wParam) << "(";
    log_key_name(log, code) << ")"
                            << " lParam=" << static_cast<long long>(lParam)
                            << " ticks=" << static_cast<unsigned long long>(platform::GetTickCount()) << "\n";
}

void log_step(const char* text)
{
    foundation::get_log() << static_cast<unsigned long long>(platform::GetTickCount()) << text;
}

} // namespace

ApplicationBase::ApplicationBase(platform::HINSTANCE module, const std::u16string& name)
    : module_handle(module)
    , window_class(InstanceHandover::class_name(name))
    , application_name(name)
{
    if (base_instance != nullptr)
        foundation::gluck("Application::Application", "instance != 0");
    base_instance = this;
    active_objects = std::make_unique<foundation::CActiveScheduler>(window_class, module);
}

ApplicationBase::~ApplicationBase()
{
    active_objects.reset();
    InstanceHandover::show_running_instance_close_bracket();
    base_instance = nullptr;
}

ApplicationBase* ApplicationBase::instance()
{
    return base_instance;
}

bool detect_smartphone()
{
    std::array<char16_t, 200> buffer {};
    if (!platform::SystemParametersInfo(platform::SPI_GETPLATFORMTYPE, 200, buffer.data(), 0))
        buffer[0] = 0;
    std::u16string platform_type = buffer.data();
    foundation::get_log() << "static_capability_is_smartphone=" << platform_type << "\n";
    return foundation::to_lower_copy(platform_type) == u"smartphone";
}

bool is_smartphone()
{
    static const bool smartphone = detect_smartphone();
    return smartphone;
}

GameBase::GameBase(Application& application, const std::u16string& name)
    : ApplicationBase(nullptr, name)
    , app(application)
    , last_tick(platform::GetTickCount())
{
    int preference = 0;
    foundation::reg_read_dword(hemlo_key, u"SIPPreference", preference);
    sip_preference = static_cast<platform::DWORD>(preference);
    screen_recorder = ScreenRecorder::start();
    game_instance = this;
    menu_bar = {};
    const bool window_made = create_main_window();
    log_step(" GameBase 5\n");
    InstanceHandover::show_running_instance_close_bracket();
    if (window_made)
        platform::SetTimer(main_window, frame_timer, frame_timer_ms, nullptr);
}

bool GameBase::create_main_window()
{
    log_step(" GameBase 0\n");
    log_step(" GameBase 1\n");
    platform::WNDCLASS window_class_record;
    window_class_record.style = platform::CS_HREDRAW | platform::CS_VREDRAW;
    window_class_record.lpfnWndProc = static_window_proc;
    window_class_record.hInstance = module();
    window_class_record.lpszClassName = class_name().c_str();
    log_step(" GameBase 2\n");
    if (platform::RegisterClass(&window_class_record) == 0) {
        // Without a window no later start could ever find this instance, and every one of
        // them would wait on the mutex it holds.
        InstanceHandover::show_running_instance_close_bracket();
        foundation::gluck("GameBase::GameBase", "RegisterClass failed");
    }
    log_step(" GameBase 3\n");
    display_metrics = platform::current_screen_geometry();
    log_step(" GameBase 4\n");
    main_window = platform::CreateWindowEx(0, class_name().c_str(), name().c_str(),
        platform::WS_VISIBLE | platform::WS_CLIPCHILDREN, 0, 0, display_metrics.width, display_metrics.height,
        nullptr, nullptr, module(), nullptr);
    if (main_window != nullptr)
        platform::Screen::instance().set_input_window(main_window);
    return main_window != nullptr;
}

GameBase::~GameBase()
{
    platform::KillTimer(main_window, frame_timer);
    game_instance = nullptr;
    screen_recorder.reset();
    word_queue.clear();
    back_surface.reset();
    display_kit.reset();
    // Nothing could serve this window any more; leaving it would let a later start hand its
    // word to a window without a program behind it.
    if (main_window != nullptr && platform::IsWindow(main_window))
        platform::DestroyWindow(main_window);
    platform::UnregisterClass(class_name().c_str(), module());
}

void GameBase::message_loop()
{
    for (;;) {
        if (!inactive && !idle && display_kit != nullptr) {
            if (!platform::PeekMessage(&loop_message, nullptr, 0, 0, platform::PM_REMOVE)) {
                frame_tick(false);
                platform::Sleep(10);
                continue;
            }
            if (loop_message.message == platform::WM_QUIT)
                return;
        } else if (platform::GetMessage(&loop_message, nullptr, 0, 0) <= 0) {
            return;
        }
        platform::TranslateMessage(&loop_message);
        platform::DispatchMessage(&loop_message);
    }
}

double GameBase::clamped_step(platform::DWORD elapsed_ms)
{
    return std::clamp(elapsed_ms * 0.001, 0.001, 0.1);
}

void GameBase::frame_tick(bool skip_same_tick)
{
    platform::DWORD now = platform::GetTickCount();
    if (now == last_tick && skip_same_tick)
        return;
    double dt = clamped_step(now - last_tick);
    last_tick = now;
    bool frame_begun = false;
    if (screen_recorder != nullptr) {
        dt = ScreenRecorder::frame_step;
        if (display_kit != nullptr && display_kit->begin_frame()) {
            frame_begun = true;
            RenderTarget frame(display_kit->back_buffer());
            screen_recorder->record(frame);
        }
    }
    app.animate(dt);
    if (!app.needs_repaint(true) || display_kit == nullptr)
        return;
    if (!frame_begun && !display_kit->begin_frame())
        return;
    paint_full_screen();
}

void GameBase::paint_full_screen()
{
    RenderTarget target(display_kit->back_buffer());
    app.paint_frame(target);
    if (screen_recorder != nullptr)
        app.set_repaint();
    display_kit->present();
}

ClientRect GameBase::client_rect() const
{
    ClientRect rect;
    rect.orientation = display_metrics.orientation;
    rect.dots_per_inch = display_metrics.dpi;
    if (!windowed_mode && edit_focus == nullptr) {
        rect.width = display_parameters.width;
        rect.height = display_parameters.height;
        rect.orientation = display_parameters.orientation;
        return rect;
    }
    int bottom_cut = menu_height;
    platform::SIPINFO sip;
    sip.cbSize = sizeof sip;
    if (!is_smartphone() && platform::SHSipInfo(platform::SPI_GETSIPINFO, 0, &sip, 0)
        && (sip.fdwFlags & platform::SIPF_ON) != 0)
        bottom_cut = display_metrics.height - sip.rcVisibleDesktop.bottom;
    if (task_bar_shown) {
        rect.left = 0;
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
    platform::MoveWindow(menu_bar.hwndMB, 0, height, width, menu_height, platform::FALSE);
}

platform::LRESULT GameBase::static_window_proc(
    platform::HWND window, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (game_instance != nullptr)
        return game_instance->window_proc(window, message, wParam, lParam);
    return platform::DefWindowProc(window, message, wParam, lParam);
}

platform::LRESULT GameBase::window_proc(
    platform::HWND window, platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    using namespace platform;
    switch (message) {
    case WM_CREATE:
        main_window = window;
        on_create();
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_ACTIVATE:
        on_activate(wParam);
        break;
    case WM_PAINT:
        on_paint();
        break;
    case WM_CLOSE:
        on_close();
        return 0;
    case WM_SETTINGCHANGE:
        if (wParam == resolution_change || wParam == work_area_change || wParam == SPI_SETSIPINFO)
            resolution_changed();
        break;
    case WM_COPYDATA:
        on_copy_data(lParam);
        break;
    case WM_HELP:
        if (app.listener() != nullptr)
            app.listener()->on_help();
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
        on_key(message, wParam, lParam);
        break;
    case WM_CHAR:
        on_char(wParam, lParam);
        break;
    case WM_TIMER:
        on_timer();
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        on_pointer(message, lParam);
        break;
    case WM_CAPTURECHANGED:
        on_capture_changed();
        break;
    case WM_HOTKEY:
        on_hot_key(wParam, lParam);
        break;
    case command_word_message:
        on_command_word();
        break;
    default:
        break;
    }
    // The calendar store hears of appointment changes through the main window.
    if (calendar_sink != nullptr)
        calendar_sink->on_window_message(message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

void GameBase::set_calendar_sink(WindowMessageSink* sink)
{
    calendar_sink = sink;
    if (calendar_sink != nullptr)
        calendar_sink->set_window(main_window);
}

void GameBase::on_create()
{
    menu_bar = {};
    menu_bar.cbSize = 36;
    menu_bar.hwndParent = main_window;
    menu_bar.dwFlags = platform::SHCMBF_EMPTYBAR;
    menu_bar.nToolBarId = menu_resource();
    menu_bar.hInstRes = module();
    if (platform::SHCreateMenuBar(&menu_bar)) {
        const auto both = static_cast<platform::WORD>(platform::SHMBOF_NODEFAULT | platform::SHMBOF_NOTIFY);
        for (platform::UINT vk : {platform::UINT {0x70}, platform::UINT {0x71}})
            platform::SendMessage(
                menu_bar.hwndMB, platform::SHCMBM_OVERRIDEKEY, vk, platform::MAKELPARAM(both, both));
        platform::RECT bar;
        platform::GetWindowRect(menu_bar.hwndMB, &bar);
        menu_height = bar.bottom - bar.top;
    }
    layout_window();
}

platform::UINT GameBase::menu_resource()
{
    platform::OSVERSIONINFO version;
    const bool version_5 = platform::GetVersionEx(&version) && version.dwMajorVersion >= 5;
    return is_smartphone() || version_5 ? 1117 : 117;
}

void GameBase::on_activate(platform::WPARAM wParam)
{
    if (platform::LOWORD(wParam) == platform::WA_INACTIVE) {
        inactive = true;
        if (app.listener() != nullptr)
            app.listener()->on_deactivated();
        return;
    }
    layout_window();
    inactive = false;
    idle = false;
    if (app.listener() != nullptr)
        app.listener()->on_activated();
}

void GameBase::on_paint()
{
    platform::PAINTSTRUCT paint;
    platform::BeginPaint(main_window, &paint);
    ClientRect area = client_rect();
    if (area.width > 0 && area.height > 0) {
        if (back_surface == nullptr || back_surface->width() != area.width
            || back_surface->height() != area.height)
            back_surface = platform::create_gdi_surface(area.width, area.height);
        if (back_surface != nullptr) {
            RenderTarget target(*back_surface);
            app.paint_frame(target);
            // The paint context stands where the window stands on the screen.
            platform::BitBlt(
                paint.hdc, 0, 0, area.width, area.height, back_surface->dc(), 0, 0, platform::SRCCOPY);
        }
    }
    platform::EndPaint(main_window, &paint);
}

void GameBase::on_close()
{
    if (app.listener() == nullptr || app.listener()->on_close())
        platform::DestroyWindow(main_window);
}

void GameBase::on_key(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    idle = false;
    const bool down = message == platform::WM_KEYDOWN;
    KeyEvent event;
    event.key_code = key_code_from_vk(static_cast<platform::UINT>(wParam));
    event.down = down ? 1 : 0;
    event.first_press = down && (lParam & (platform::LPARAM {1} << 30)) != 0 ? 0 : 1;
    log_message(down ? "WM_KEYDOWN = " : "WM_KEYUP = ", wParam, event.key_code, lParam);
    if (app.listener() != nullptr && app.listener()->on_key(event))
        return;
    app.dispatch_key(event);
}

void GameBase::on_char(platform::WPARAM wParam, platform::LPARAM lParam)
{
    std::u16string character(1, static_cast<char16_t>(platform::LOWORD(wParam)));
    foundation::get_log() << "WM_CHAR=" << character << " lParam=" << static_cast<long long>(lParam)
                          << " ticks=" << static_cast<unsigned long long>(platform::GetTickCount()) << "\n";
    if (wParam >= 32)
        app.dispatch_char(character);
}

void GameBase::on_timer()
{
    if (inactive || idle || display_kit != nullptr)
        return;
    platform::DWORD now = platform::GetTickCount();
    double dt = clamped_step(now - last_tick);
    last_tick = now;
    app.animate(dt);
    platform::InvalidateRect(main_window, nullptr, platform::FALSE);
}

PointerEvent GameBase::pointer_event(platform::LPARAM lParam, bool down) const
{
    PointerEvent event;
    event.x = low_signed(lParam);
    event.y = high_signed(lParam);
    event.time
        = screen_recorder != nullptr ? ScreenRecorder::scaled_time(loop_message.time) : loop_message.time;
    event.down = down ? 1 : 0;
    return event;
}

void GameBase::on_pointer(platform::UINT message, platform::LPARAM lParam)
{
    if (message == platform::WM_LBUTTONUP) {
        pen_up_x = low_signed(lParam);
        pen_up_y = high_signed(lParam);
        if (screen_recorder != nullptr)
            screen_recorder->pen_up(pen_up_x, pen_up_y);
        platform::ReleaseCapture();
        return;
    }
    idle = false;
    if (message == platform::WM_MOUSEMOVE) {
        PointerEvent event = pointer_event(lParam, false);
        if (screen_recorder != nullptr)
            screen_recorder->pen_move(event.x, event.y);
        app.dispatch_pointer_move(event);
        return;
    }
    pen_up_x = no_pen_up;
    pen_up_y = no_pen_up;
    platform::SetCapture(main_window);
    PointerEvent event = pointer_event(lParam, true);
    if (screen_recorder != nullptr)
        screen_recorder->pen_down(event);
    app.dispatch_pointer(event);
}

void GameBase::on_capture_changed()
{
    idle = false;
    PointerEvent event;
    event.x = pen_up_x;
    event.y = pen_up_y;
    event.time
        = screen_recorder != nullptr ? ScreenRecorder::scaled_time(loop_message.time) : loop_message.time;
    event.cancelled = pen_up_x == no_pen_up && pen_up_y == no_pen_up ? 1 : 0;
    app.dispatch_pointer(event);
}

void GameBase::on_hot_key(platform::WPARAM wParam, platform::LPARAM lParam)
{
    idle = false;
    KeyEvent event;
    event.key_code = key_code_from_vk(platform::HIWORD(static_cast<std::uintptr_t>(lParam)));
    event.down = (lParam & 0x1000) == 0 ? 1 : 0;
    event.first_press = 1;
    log_message("WM_HOTKEY = ", wParam, event.key_code, lParam);
    app.dispatch_key(event);
}

void GameBase::on_copy_data(platform::LPARAM lParam)
{
    const auto* data = reinterpret_cast<const platform::COPYDATASTRUCT*>(lParam);
    std::u16string word;
    if (data == nullptr || !InstanceHandover::received_word(*data, word))
        return;
    word_queue.push_back(std::move(word));
    platform::PostMessage(main_window, command_word_message, 0, 0);
}

void GameBase::on_command_word()
{
    if (word_queue.empty())
        return;
    // The word that came last is served first.
    std::u16string word = std::move(word_queue.back());
    word_queue.pop_back();
    if (app.listener() != nullptr)
        app.listener()->on_other_instance_started(word);
}

void GameBase::enter_fullscreen(int orientation)
{
    if (orientation == display_parameters.orientation && !windowed_mode && display_kit != nullptr)
        return;
    display_parameters.orientation = orientation;
    windowed_mode = false;
    display_kit.reset();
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
    if (edit_focus != nullptr)
        return;
    app.set_repaint();
    display_kit.reset();
    platform::SetTimer(main_window, frame_timer, frame_timer_ms, nullptr);
    layout_window();
}

void GameBase::set_game_keys(bool on)
{
    if (on == game_keys_on)
        return;
    game_keys_on = on;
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
    if (!platform::IsWindowEnabled(main_window))
        return;
    platform::ShowWindow(main_window, platform::SW_RESTORE);
    platform::SetForegroundWindow(main_window);
}

void GameBase::capture_screen()
{
    auto capture = platform::create_gdi_surface(display_parameters.width, display_parameters.height);
    if (capture == nullptr)
        return;
    platform::HDC screen = platform::GetDC(nullptr);
    platform::BitBlt(
        capture->dc(), 0, 0, capture->width(), capture->height(), screen, 0, 0, platform::SRCCOPY);
    platform::ReleaseDC(nullptr, screen);
    RenderSurface& snapshot = app.snapshot();
    snapshot.recreate({capture->width(), capture->height()});
    if (snapshot.view() == nullptr)
        return;
    for (int y = 0; y < capture->height(); ++y)
        std::memcpy(snapshot.view()->row(y), capture->row(y), static_cast<std::size_t>(capture->width()) * 2);
}

void GameBase::resolution_changed()
{
    platform::ScreenGeometry now = platform::current_screen_geometry();
    if (now.width != display_metrics.width || now.height != display_metrics.height
        || now.orientation != display_metrics.orientation || now.dpi != display_metrics.dpi) {
        display_metrics = now;
        foundation::get_log() << "Application::ResolutionChanged 2\n";
        if (app.listener() != nullptr)
            app.listener()->on_resolution_changed();
    }
    layout_window();
}

} // namespace gui
