#pragma once

// Host settings: the state of the simulated phone that is not in its files or registry (screen
// size, clock offsets, locale, storage cards, module switches). Kept as key=value lines in
// <root>/.host/settings, shared by every process of the root and the device tool.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

std::optional<std::string> host_setting(std::string_view key);
std::string host_setting_or(std::string_view key, std::string_view fallback);
long long host_setting_int(std::string_view key, long long fallback);

// Writes the file atomically; an empty value removes the key.
bool set_host_setting(std::string_view key, std::string_view value);

} // namespace platform
