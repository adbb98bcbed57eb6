#include "platform/display/input_messages.h"

#include "platform/shell/menu_bar.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"

#include <thread>

namespace platform {

namespace {

constexpr WPARAM MK_LBUTTON = 0x0001;

// Key messages carry a repeat count of 1; bit 30 is the key's previous state and bit 31 is
// set for a release.
constexpr LPARAM key_down_flags = 1;
constexpr LPARAM previous_down_flag = LPARAM {1} << 30;
constexpr LPARAM released_flag = LPARAM {1} << 31;

LPARAM point(int x, int y)
{
    return MAKELPARAM(
        static_cast<WORD>(static_cast<std::int16_t>(x)), static_cast<WORD>(static_cast<std::int16_t>(y)));
}

HWND foreground_window_of_this_process()
{
    HWND front = GetForegroundWindow();
    DWORD pid = 0;
    GetWindowThreadProcessId(front, &pid);
    return front && pid == GetCurrentProcessId() ? front : nullptr;
}

// A soft key the menu bar overrides, as the menu bar's owner receives it.
bool post_hot_key(const InputEvent& event)
{
    if (event.kind != InputKind::key_down && event.kind != InputKind::key_up)
        return false;
    HWND owner = hot_key_owner(event.key);
    if (!owner)
        return false;
    if (event.repeat)
        return true;
    WORD modifiers = event.kind == InputKind::key_up ? MOD_KEYUP : 0;
    PostMessage(owner, WM_HOTKEY, soft_key_hot_key_id, MAKELPARAM(modifiers, static_cast<WORD>(event.key)));
    return true;
}

bool is_stylus(InputKind kind)
{
    return kind == InputKind::stylus_down || kind == InputKind::stylus_move || kind == InputKind::stylus_up;
}

bool is_keyboard(InputKind kind)
{
    return kind == InputKind::key_down || kind == InputKind::key_up || kind == InputKind::character;
}

// Keys and characters go to the focused child of the window that takes input, as they go to
// a control with the focus on the device.
HWND keyboard_target(HWND window)
{
    HWND focus = GetFocus();
    return focus && GetParent(focus) == window ? focus : window;
}

} // namespace

std::vector<InputMessage> messages_for(const InputEvent& event)
{
    switch (event.kind) {
    case InputKind::stylus_down:
        return {{WM_LBUTTONDOWN, MK_LBUTTON, point(event.x, event.y)}};
    case InputKind::stylus_move:
        return {{WM_MOUSEMOVE, MK_LBUTTON, point(event.x, event.y)}};
    case InputKind::stylus_up:
        return {{WM_LBUTTONUP, 0, point(event.x, event.y)}};
    case InputKind::key_down:
        return {{WM_KEYDOWN, event.key, key_down_flags | (event.repeat ? previous_down_flag : 0)}};
    case InputKind::key_up:
        return {{WM_KEYUP, event.key, key_down_flags | previous_down_flag | released_flag}};
    case InputKind::character:
        return {{WM_CHAR, event.character, key_down_flags}};
    case InputKind::focus_lost:
        return {{WM_ACTIVATE, WA_INACTIVE, 0}};
    case InputKind::focus_gained:
        return {{WM_ACTIVATE, WA_ACTIVE, 0}};
    case InputKind::close:
        return {{WM_CLOSE, 0, 0}};
    case InputKind::power_key:
        return {};
    }
    return {};
}

void post_input_messages(const InputEvent& event, HWND window)
{
    if (post_hot_key(event))
        return;
    HWND target = window ? window : foreground_window_of_this_process();
    if (!target)
        return;
    // A press the window still holds ends without a pen-up when the focus goes. Losing the
    // capture is sent to the window's thread and waits for it; the caller (the backend's
    // thread) must not wait while that thread may be inside a modal dialog.
    if (event.kind == InputKind::focus_lost && GetCapture())
        std::thread([] { ReleaseCapture(); }).detach();
    if (is_keyboard(event.kind))
        target = keyboard_target(target);
    InputEvent posted = event;
    // The display reports the pen on the screen; a window hears it in its own client area,
    // which starts below the task bar when the bar shows.
    if (is_stylus(event.kind)) {
        POINT at {event.x, event.y};
        ScreenToClient(target, &at);
        posted.x = at.x;
        posted.y = at.y;
    }
    for (const auto& message : messages_for(posted))
        PostMessage(target, message.message, message.wParam, message.lParam);
}

} // namespace platform
