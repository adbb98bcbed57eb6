#pragma once

// Posting, sending and activation for windows of other processes of the root, over their
// window-table sockets (internal to the ui layer).

#include "platform/ui/messages.h"

namespace platform::ui {

bool foreign_post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT foreign_send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool foreign_activate(HWND hwnd);

} // namespace platform::ui
