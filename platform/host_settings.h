#pragma once

// Host settings: the state of the simulated phone that is not in its files or registry (screen
// size, clock offsets, locale, storage cards, module switches). Kept as key=value lines in
// <root>/.host/settings, shared by every process of the root and the device tool.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class SharedGeneration;

std::optional<std::string> host_setting(std::string_view key);
std::string host_setting_or(std::string_view key, std::string_view fallback);
long long host_setting_int(std::string_view key, long long fallback);

// Writes the file atomically; an empty value removes the key.
bool set_host_setting(std::string_view key, std::string_view value);
// The same for several keys in one write, so that no reader sees some of them changed alone.
bool set_host_settings(std::initializer_list<std::pair<std::string_view, std::string_view>> changes);

// Adds the settings of a key=value file (lines beginning '#' are comments) to the settings of
// the root whose host folder is given, each only where the root has none for its key, so that a
// seed never undoes what a user or a test set.
bool seed_host_settings(const std::filesystem::path& host_folder, const std::filesystem::path& defaults);

// Tells a caller that keeps what it worked out from the settings whether they may have changed
// since, with a few memory reads: no lock, no system call. Take the stamp before reading the
// settings, so a change that lands in between makes it stale.
class HostSettingsStamp {
public:
    static HostSettingsStamp now();

    // False after a change by any process, a switch of device root, or while a change was under
    // way when the stamp was taken; an empty stamp is never current.
    bool current() const;

private:
    std::uint64_t root_generation = 0;
    // Kept alive by the stamp, so that a switch of root on another thread cannot unmap it.
    std::shared_ptr<const SharedGeneration> generation;
    std::optional<std::uint64_t> count;
};

} // namespace platform
