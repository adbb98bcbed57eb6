#pragma once

// The window table's files in the runtime directory of the root (internal to the ui layer):
// every process that owns top-level windows lists them in a table file of its own, beside
// the socket it serves. Writers count every change of a table, so that a reader may keep
// what it read for as long as the count stays the same.

#include "platform/ui/window_registry.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace platform::ui {

std::filesystem::path window_socket_file(DWORD pid);
std::filesystem::path table_file(DWORD pid);

// Replaces or removes the table of this process.
bool write_own_table(const std::filesystem::path& path, const std::vector<TableEntry>& entries);
void remove_own_table(const std::filesystem::path& path);

// The processes that have a table file.
std::vector<DWORD> listing_processes();

// The entries of a process's table; none when it has no table, the table is damaged, or the
// process that wrote it no longer runs (another may have its id now).
std::optional<std::vector<TableEntry>> read_table(DWORD pid);

// Removes the table and the socket of a process that no longer runs. Its windows had left
// the table already, so this is no change of it.
void forget_process(DWORD pid);
// The same for every socket of a window table whose process is gone: a process killed or
// ended by a fatal error leaves them behind, and they would pile up as long as the root lives.
void remove_files_of_dead_processes();

// The file of the change count of the table, in the runtime directory given.
std::filesystem::path table_change_counter(const std::filesystem::path& runtime);

} // namespace platform::ui
