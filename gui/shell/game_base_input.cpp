// The main window's input turned into the key and pointer events of the element tree.

#include "foundation/log.h"
#include "gui/shell/application.h"
#include "gui/shell/game_base.h"
#include "gui/shell/key_mapping.h"
#include "platform/state/clock.h"
#include "platform/ui/messages.h"

#include <cstdint>
#include <string>

namespace gui {

namespace {

// Coordinates are signed 16-bit halves, and a captured pen can leave the window to the left or
// top. An lParam of 0x000AFFFB gives x = -5 here, not 65531, and y = 10 from high_signed.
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

} // namespace

void GameBase::on_key(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    // Input ends the wait begun by idle_until_input, so frames are made again.
    idle = false;
    const bool down = message == platform::WM_KEYDOWN;
    KeyEvent event;
    event.key_code = key_code_from_vk(static_cast<platform::UINT>(wParam));
    event.down = down ? 1 : 0;
    // Bit 30 of lParam is set when the key was already down, which marks an automatic repeat. Only
    // a repeated press gets 0; a release gets 1.
    event.first_press = down && (lParam & (platform::LPARAM {1} << 30)) != 0 ? 0 : 1;
    log_message(down ? "WM_KEYDOWN = " : "WM_KEYUP = ", wParam, event.key_code, lParam);
    // The listener sees the key first, and by returning true keeps it from the element tree.
    if (app.listener() != nullptr && app.listener()->on_key(event))
        return;
    app.dispatch_key(event);
}

void GameBase::on_char(platform::WPARAM wParam, platform::LPARAM lParam)
{
    std::u16string character(1, static_cast<char16_t>(platform::LOWORD(wParam)));
    foundation::get_log() << "WM_CHAR=" << character << " lParam=" << static_cast<long long>(lParam)
                          << " ticks=" << static_cast<unsigned long long>(platform::GetTickCount()) << "\n";
    // Control characters such as 8 for backspace and 13 for Enter are logged but not passed on as
    // text; the space, 32, is the first that is.
    if (wParam >= 32)
        app.dispatch_char(character);
}

PointerEvent GameBase::pointer_event(platform::LPARAM lParam, PenAction action) const
{
    PointerEvent event;
    event.x = low_signed(lParam);
    event.y = high_signed(lParam);
    // The time at which the message was queued, not the time of handling, so a slow frame does not
    // distort the pen's timing. While recording it is scaled by the recorder.
    event.time
        = screen_recorder != nullptr ? ScreenRecorder::scaled_time(loop_message.time) : loop_message.time;
    event.down = action == PenAction::press ? 1 : 0;
    return event;
}

void GameBase::on_pointer(platform::UINT message, platform::LPARAM lParam)
{
    if (message == platform::WM_LBUTTONUP) {
        // The release is not dispatched here. Its position is stored first, because ReleaseCapture
        // sends WM_CAPTURECHANGED at once and on_capture_changed builds the event from it.
        pen_up_x = low_signed(lParam);
        pen_up_y = high_signed(lParam);
        if (screen_recorder != nullptr)
            screen_recorder->pen_up(pen_up_x, pen_up_y);
        platform::ReleaseCapture();
        return;
    }
    idle = false;
    if (message == platform::WM_MOUSEMOVE) {
        PointerEvent event = pointer_event(lParam, PenAction::move);
        if (screen_recorder != nullptr)
            screen_recorder->pen_move(event.x, event.y);
        app.dispatch_pointer_move(event);
        return;
    }
    // Forgets the last release, so that losing the capture without a button-up can be told from a
    // real release.
    pen_up_x = no_pen_up;
    pen_up_y = no_pen_up;
    platform::SetCapture(main_window);
    PointerEvent event = pointer_event(lParam, PenAction::press);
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
    // WM_CAPTURECHANGED is sent, not queued, so loop_message is still the message last taken from
    // the queue; in an ordinary release that is the button-up.
    event.time
        = screen_recorder != nullptr ? ScreenRecorder::scaled_time(loop_message.time) : loop_message.time;
    // A release at 120, 80 gives 0. If another window takes the capture, both values are still
    // no_pen_up and the event is a cancel. No real position can equal -1000000, which lies outside
    // the 16-bit range.
    event.cancelled = pen_up_x == no_pen_up && pen_up_y == no_pen_up ? 1 : 0;
    app.dispatch_pointer(event);
}

void GameBase::on_hot_key(platform::WPARAM wParam, platform::LPARAM lParam)
{
    idle = false;
    KeyEvent event;
    // The high word of lParam holds the virtual key and the low word the modifiers, among them the
    // key-up flag. wParam is just the hot key's id and is only logged.
    event.key_code = key_code_from_vk(platform::HIWORD(static_cast<std::uintptr_t>(lParam)));
    event.down = (lParam & platform::MOD_KEYUP) == 0 ? 1 : 0;
    event.first_press = 1;
    log_message("WM_HOTKEY = ", wParam, event.key_code, lParam);
    // Goes straight to the element tree; unlike in on_key, the listener is not asked first.
    app.dispatch_key(event);
}

} // namespace gui
