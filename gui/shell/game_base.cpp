/*
 * Creates the main window, pumps its messages, and drives animation and painting along one of two
 * paths. With a display kit, the loop polls the queue and calls frame_tick when it finds it empty.
 * Without one, it blocks in GetMessage, and the window timer animates and invalidates so that
 * WM_PAINT draws through a GDI surface. The static window procedure reaches the object through a
 * file-wide pointer, which must be set before the window is made. Both paths share last_tick, so a
 * switch between them carries on from the last step.
 */
#include "gui/shell/game_base.h"

#include "foundation/log.h"
#include "foundation/registry.h"
#include "gui/shell/application.h"
#include "gui/shell/handover/instance_handover.h"
#include "platform/display/screen.h"
#include "platform/display/virtual_keys.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/surface.h"
#include "platform/shell/input_panel.h"
#include "platform/state/clock.h"
#include "platform/state/system_info.h"
#include "platform/sync/wait.h"

#include <algorithm>

namespace gui {

namespace {

// The object that static_window_proc forwards to. While it is null, before construction and once
// destruction has begun, messages go straight to DefWindowProc.
GameBase* game_instance = nullptr;

// Both are wParam values of WM_SETTINGCHANGE that make window_proc measure the screen again.
constexpr platform::UINT work_area_change = 47;
constexpr platform::UINT resolution_change = 0x3002;

void log_step(const char* text)
{
    foundation::get_log() << static_cast<unsigned long long>(platform::GetTickCount()) << text;
}

} // namespace

GameBase::GameBase(Application& application, const std::u16string& name)
    : ApplicationBase(nullptr, name)
    , app(application)
    , last_tick(platform::GetTickCount())
{
    int preference = 0;
    foundation::reg_read_dword(foundation::hemlo_key, u"SIPPreference", preference);
    sip_preference = static_cast<platform::DWORD>(preference);
    screen_recorder = ScreenRecorder::start();
    // Must come before create_main_window: CreateWindowEx sends WM_CREATE before it returns, and
    // with a null pointer that message would never reach on_create.
    game_instance = this;
    EditFocus::set_current(this);
    // Cleared before the window exists, because on_create fills it from inside create_main_window;
    // clearing it afterwards would lose the bar's handle.
    menu_bar = {};
    const bool window_made = create_main_window();
    log_step(" GameBase 5\n");
    // The mutex is let go only after the window exists, so that a start waiting on it can find the
    // window and hand over its word.
    InstanceHandover::show_running_instance_close_bracket();
    // The program begins windowed, where this timer is the source of frames until enter_fullscreen
    // stops it.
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
    // Read before CreateWindowEx, since both its size arguments and the layout_window call that
    // on_create makes during creation use these metrics.
    display_metrics = platform::current_screen_geometry();
    log_step(" GameBase 4\n");
    // WM_CREATE has already stored the handle by the time this returns; the assignment repeats it,
    // or stores null when creation fails.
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
    // Cleared before any window is destroyed, so that the WM_DESTROY sent by DestroyWindow below
    // does not enter window_proc on a half-dismantled object.
    game_instance = nullptr;
    if (EditFocus::current() == this)
        EditFocus::set_current(nullptr);
    edit_focus = nullptr;
    if (edit_control != nullptr)
        platform::DestroyWindow(edit_control);
    if (sip_control != nullptr)
        platform::DestroyWindow(sip_control);
    if (edit_background != nullptr)
        platform::DeleteObject(edit_background);
    screen_recorder.reset();
    word_queue.clear();
    back_surface.reset();
    display_kit.reset();
    // Nothing could serve this window any more; leaving it would let a later start hand its
    // word to a window without a program behind it.
    if (main_window != nullptr && platform::IsWindow(main_window))
        platform::DestroyWindow(main_window);
    // Comes last, because a class cannot be unregistered while a window of it still exists.
    platform::UnregisterClass(class_name().c_str(), module());
}

// The functions of a pass with nothing to do are marked hot, here and down to the platform's
// clock and queue, so that they lie together in the program: after its sleep a pass finds its
// code on a few lines instead of one or two in each of a dozen pages.
[[gnu::hot]] void GameBase::message_loop()
{
    for (;;) {
        // Polling needs an active window, no idle request and a display kit. In any other state
        // GetMessage blocks, and the program uses no processor time until a message arrives.
        if (!inactive && !idle && display_kit != nullptr) {
            if (!platform::PeekMessage(&loop_message, nullptr, 0, 0, platform::PM_REMOVE)) {
                frame_tick(false);
                // Holds the polling path to roughly 100 passes a second at most and leaves time to
                // other threads.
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

// Turns milliseconds into seconds and keeps them between 0.001 and 0.1: 40 ms gives 0.04, 0 ms
// gives 0.001 and a pause of 3000 ms gives 0.1. Animations therefore neither stand still nor jump
// after a long gap.
[[gnu::hot]] double GameBase::clamped_step(platform::DWORD elapsed_ms)
{
    return std::clamp(elapsed_ms * 0.001, 0.001, 0.1);
}

[[gnu::hot]] void GameBase::frame_tick(bool skip_same_tick)
{
    platform::DWORD now = platform::GetTickCount();
    // The tick count can be the same on two calls in a row. With true the second call does
    // nothing; message_loop passes false and still advances by the smallest step.
    if (now == last_tick && skip_same_tick)
        return;
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    double dt = clamped_step(now - last_tick);
    last_tick = now;
    bool frame_begun = false;
    if (screen_recorder != nullptr) {
        // Recording replaces the measured time with a fixed step, so the animation advances evenly
        // from frame to frame however long each one takes to store.
        dt = ScreenRecorder::frame_step;
        if (display_kit != nullptr && display_kit->begin_frame()) {
            frame_begun = true;
            RenderTarget frame(display_kit->back_buffer());
            screen_recorder->record(frame);
        }
    }
    app.animate(dt);
    if (!app.needs_repaint(PreviousPaint::counts) || display_kit == nullptr)
        return;
    // The recorder branch may have begun the frame already; it is not begun a second time.
    if (!frame_begun && !display_kit->begin_frame())
        return;
    paint_full_screen();
}

// Needs a display kit with a frame already begun; frame_tick sees to both.
void GameBase::paint_full_screen()
{
    RenderTarget target(display_kit->back_buffer());
    app.paint_frame(target);
    // Asks for another repaint while recording, so that the next tick paints even if nothing has
    // changed.
    if (screen_recorder != nullptr)
        app.set_repaint();
    display_kit->present();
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
        // CreateWindowEx has not returned yet, so the handle is stored here for on_create, which
        // needs it for the menu bar and the layout.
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
    // Returns without DefWindowProc, which would destroy the window even when the listener had
    // refused to close.
    case WM_CLOSE:
        on_close();
        return 0;
    case WM_COMMAND:
        on_command(wParam, lParam);
        break;
    // Colours are chosen only for the program's own edit control; the message for another one gets
    // the default treatment.
    case WM_CTLCOLOREDIT:
        if (edit_control != nullptr && reinterpret_cast<HWND>(lParam) == edit_control)
            return on_edit_colours(reinterpret_cast<HDC>(wParam));
        break;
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

// The sink is given the window at once, and from then on sees each message after its own handler
// has run, except those for which window_proc returns early.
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
        // Mask and value carry the same pair, which sets both flags: the menu bar leaves out its
        // own action for these two keys and passes them to the window.
        for (platform::UINT vk : {platform::VK_F1, platform::VK_F2})
            platform::SendMessage(
                menu_bar.hwndMB, platform::SHCMBM_OVERRIDEKEY, vk, platform::MAKELPARAM(both, both));
        platform::RECT bar;
        platform::GetWindowRect(menu_bar.hwndMB, &bar);
        // A bar from 294 to 320 gives 26. Without a menu bar the height stays 0 and client_rect
        // takes nothing off for it.
        menu_height = bar.bottom - bar.top;
    }
    layout_window();
}

platform::UINT GameBase::menu_resource()
{
    platform::OSVERSIONINFO version;
    const bool version_5 = platform::GetVersionEx(&version) && version.dwMajorVersion >= 5;
    // The or binds tighter than the conditional: smartphones and systems of major version 5 or
    // later get 1117, all others 117, as does a non-smartphone whose version cannot be read.
    return is_smartphone() || version_5 ? 1117 : 117;
}

void GameBase::on_activate(platform::WPARAM wParam)
{
    if (platform::LOWORD(wParam) == platform::WA_INACTIVE) {
        // Stops both sources of frames: message_loop changes to GetMessage and on_timer returns
        // early. last_tick stays old meanwhile, but clamped_step limits the first step after the
        // return to 0.1 seconds.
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
        // The surface is kept between paints and made anew only when the area changes size. If
        // making it failed, the pointer is null and the next paint tries again.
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
    // Runs even when nothing was drawn, since each BeginPaint needs its EndPaint to release the
    // context.
    platform::EndPaint(main_window, &paint);
}

void GameBase::on_close()
{
    // Without a listener the window closes at once. Destroying it brings WM_DESTROY, whose quit
    // message ends message_loop.
    if (app.listener() == nullptr || app.listener()->on_close())
        platform::DestroyWindow(main_window);
}

void GameBase::on_timer()
{
    // With a display kit message_loop makes the frames, so a timer message still in the queue must
    // not animate a second time.
    if (inactive || idle || display_kit != nullptr)
        return;
    platform::DWORD now = platform::GetTickCount();
    double dt = clamped_step(now - last_tick);
    last_tick = now;
    app.animate(dt);
    // Painting is left to the WM_PAINT this brings. The background is not erased, because on_paint
    // covers the whole area and erasing would flicker.
    platform::InvalidateRect(main_window, nullptr, platform::FALSE);
}

void GameBase::on_copy_data(platform::LPARAM lParam)
{
    const auto* data = reinterpret_cast<const platform::COPYDATASTRUCT*>(lParam);
    std::u16string word;
    if (data == nullptr || !InstanceHandover::received_word(*data, word))
        return;
    // The sending program is blocked until WM_COPYDATA returns, so the word is only queued here
    // and the listener runs later, from the posted message.
    word_queue.push_back(std::move(word));
    platform::PostMessage(main_window, command_word_message, 0, 0);
}

void GameBase::on_command_word()
{
    if (word_queue.empty())
        return;
    // The word that came last is served first.
    std::u16string word = std::move(word_queue.back());
    // Removed before the listener is called, so that a listener that runs its own message loop
    // cannot be served the same word twice. With "a" and then "b" queued, "b" goes out first and
    // "a" with the next message.
    word_queue.pop_back();
    if (app.listener() != nullptr)
        app.listener()->on_other_instance_started(word);
}

} // namespace gui
