#pragma once

// The system's own window classes, which every process has without registering them. Each
// control lists its class here; the window calls register them all on a process's first
// window, so that the controls stand on the window calls and not the other way round.

#include "platform/ui/messages.h"

#include <span>

namespace platform::ui {

struct SystemClass {
    const char16_t* name = nullptr;
    WNDPROC proc = nullptr;
};

std::span<const SystemClass> system_classes();

} // namespace platform::ui
