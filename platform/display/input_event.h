#pragma once

// One piece of host input as the display receives it, before it becomes window messages.

#include "platform/types.h"

namespace platform {

enum class InputKind {
    stylus_down,
    stylus_move,
    stylus_up,
    key_down,
    key_up,
    character,
    focus_lost,
    focus_gained,
    close,
    power_key,
};

struct InputEvent {
    InputKind kind = InputKind::stylus_down;
    int x = 0; // Screen pixels, for the stylus.
    int y = 0;
    UINT key = 0; // Virtual key, for keys.
    bool repeat = false; // A key held down that the keyboard repeats.
    char16_t character = 0;

    static InputEvent stylus(InputKind kind, int x, int y) { return {kind, x, y}; }
    static InputEvent key_event(InputKind kind, UINT vk, bool repeat = false)
    {
        return {kind, 0, 0, vk, repeat};
    }
    static InputEvent typed(char16_t c) { return {InputKind::character, 0, 0, 0, false, c}; }
    static InputEvent plain(InputKind kind) { return {kind}; }

    bool is_stylus() const
    {
        return kind == InputKind::stylus_down || kind == InputKind::stylus_move
            || kind == InputKind::stylus_up;
    }
};

// Where a backend hands the input it reads, and asks whether the phone's display is dark.
// Called from the backend's own thread.
class InputReceiver {
public:
    virtual ~InputReceiver() = default;
    virtual void receive(const InputEvent& event) = 0;
    virtual bool blanked() const = 0;
};

} // namespace platform
