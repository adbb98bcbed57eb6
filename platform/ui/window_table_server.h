#pragma once

// This process's side of the window table (internal to the ui layer): the table file that
// lists its top-level windows, and the socket on which other processes of the root post and
// send to them.

namespace platform::ui {

// Rewrites this process's entries; starts the socket server on first use, and again for the
// root the process is pointed at after a change of root.
void publish_windows();

} // namespace platform::ui
