#pragma once

// Only one instance of a windowed program runs at a time: a starting instance hands its
// command word to the running one by WM_COPYDATA and ends. The power daemon hands its words to
// the home screen the same way, so nothing here depends on the application object.

#include "platform/ui/window.h"

#include <string>

namespace gui {

class InstanceHandover {
public:
    // The word an empty command line travels as.
    static constexpr std::u16string_view empty_word = u"%CommandLineEmpty%";
    // How long a starter waits for the instance that holds the lock to create its window.
    static constexpr platform::DWORD lock_wait_ms = 30000;

    // The main window class and mutex name of a program.
    static std::u16string class_name(const std::u16string& application_name);

    // True when a running instance was found and given the command line, or its message box
    // was brought to the front; the caller then ends. The instance mutex stays held until the
    // close bracket or the end of the process.
    static bool show_running_instance_open_bracket(
        const std::u16string& command_line, const std::u16string& application_name);
    // Releases the instance mutex; nothing when none is held.
    static void show_running_instance_close_bracket();
    static bool holds_mutex();

    // The enumeration callback: FALSE once it has handled a window.
    static platform::BOOL enum_proc(platform::HWND window, platform::LPARAM);

    // The word a WM_COPYDATA carries, or false when it is not a hand-over.
    static bool received_word(const platform::COPYDATASTRUCT& data, std::u16string& word);
};

} // namespace gui
