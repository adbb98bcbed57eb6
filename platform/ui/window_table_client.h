#pragma once

// The windows of the other processes of the root, as this process reads them from the window
// table (internal to the ui layer). What was read is kept while the table's change count
// stays the same and every process it names still runs, so that a look-up while nothing
// changed reads no file and always answers as a fresh read would.

#include "platform/ui/window_registry.h"

#include <optional>
#include <vector>

namespace platform::ui {

// Entries of the other live processes; files of dead processes are removed.
std::vector<TableEntry> foreign_windows();
std::optional<TableEntry> foreign_window(HWND hwnd);

} // namespace platform::ui
