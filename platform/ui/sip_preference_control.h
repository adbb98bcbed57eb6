#pragma once

// "SIPPREF", the input panel's companion control, which exists in every process without
// registration. The panel follows SHSipPreference alone, so the companion does nothing itself.

#include "platform/ui/messages.h"

namespace platform::ui {

LRESULT sip_preference_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace platform::ui
