#pragma once

// How host input becomes window messages: the stylus as the left button, keys as key-down,
// key-up and character messages, the soft keys as WM_HOTKEY when the menu bar overrides them,
// focus loss as deactivation and as lost capture, the close button as WM_CLOSE.

#include "platform/display/input_event.h"

#include <vector>

namespace platform {

struct InputMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The messages one event stands for, for a window whose menu bar overrides none of the keys.
// Focus loss gives only WM_ACTIVATE; the lost capture is not a posted message.
std::vector<InputMessage> messages_for(const InputEvent& event);

// The identifier WM_HOTKEY carries in wParam for a soft key of the menu bar.
inline constexpr WPARAM soft_key_hot_key_id = 0xC000;

// Posts the event's messages to the window (null: this process's foreground window), keys and
// characters to its focused child when one has the focus. A soft key the menu bar overrides
// goes to the menu bar's owner as WM_HOTKEY.
void post_input_messages(const InputEvent& event, HWND window);

} // namespace platform
