#pragma once

// The services of the host the shell stands on: the log, the fatal-error routine, path macros,
// registry values of the program and folder searches, gathered in one place so that the rest
// of the shell reads as the system's own code.

#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui::shell {

// Log lines go to the sink a test installs, and otherwise to standard error while logging is
// switched on.
bool is_log_enabled();
void set_log_enabled(bool enabled);
using LogSink = std::function<void(std::string_view)>;
void set_log_sink(LogSink sink);
void log(std::string_view text);
void log(std::u16string_view text);
// The tick count followed by the text, as the start-up steps write it.
void log_ticked(std::string_view text);

// Logs "Gluck: " with the message and place, then ends the process with exit code 0 without
// running destructors.
[[noreturn]] void gluck(std::string_view message, std::string_view place);

// The install folder ("\Program Files\Corvane") and the program's name ("Corvane").
std::u16string app_path();
std::u16string app_name();

// Replaces a leading %app_path% and every %app_name%, and turns / into \, giving the path the
// platform calls take.
std::u16string expand_path(std::u16string_view path);

// The file name without folder and extension.
std::u16string file_title(std::u16string_view path);

// The key "Software\Hemlo" under HKEY_CURRENT_USER, optionally with a program's subkey.
std::u16string hemlo_key(std::u16string_view program_key = {});
std::optional<std::u16string> read_registry_string(const std::u16string& key, const std::u16string& name);
bool write_registry_string(const std::u16string& key, const std::u16string& name, const std::u16string& value);
platform::DWORD read_registry_dword(const std::u16string& key, const std::u16string& name, platform::DWORD fallback);
bool write_registry_dword(const std::u16string& key, const std::u16string& name, platform::DWORD value);

// The files of one folder (not its subfolders) whose names match the pattern, in the order the
// platform lists them, as folder + "/" + name.
std::vector<std::u16string> find_files(const std::u16string& folder, std::u16string_view pattern);

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> read_file(const std::u16string& path);

} // namespace gui::shell
