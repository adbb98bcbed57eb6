#pragma once

// The window table shared by the processes of one device root (internal to the ui layer).
// Every process that owns top-level windows writes its entries to a file of its own in the
// runtime directory and serves a socket there for messages from other processes.

#include "platform/ui/window_registry.h"

#include <optional>
#include <vector>

namespace platform::ui {

// Rewrites this process's entries; starts the socket server on first use.
void publish_windows();

// Entries of the other live processes; files of dead processes are removed.
std::vector<TableEntry> foreign_windows();
std::optional<TableEntry> foreign_window(HWND hwnd);

bool foreign_post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT foreign_send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool foreign_activate(HWND hwnd);

// Whether a message may cross to another process (its parameters carry no pointers): a
// setting change crosses only without the name of a section; private messages from WM_USER
// on and registered messages cross.
bool may_cross_processes(UINT message, LPARAM lParam);

// The private message by which another process brings one of our windows to the front; it
// runs on the window's own thread.
bool is_activate_request(UINT message);

} // namespace platform::ui
