#pragma once

// Where the host's own binaries are: the system's programs and the host tools they use.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Looks for the binary (e.g. "corvane", "wakeward", "standin") as CORVANE_<NAME>_BIN names
// it, beside the running program, or in the build tree (CORVANE_BINARY_DIR).
std::optional<std::filesystem::path> find_host_program(std::string_view name);

} // namespace platform
