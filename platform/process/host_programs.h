#pragma once

// Where the host's own binaries are: the system's programs and the host tools they use.

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// Looks for the binary (e.g. "corvane", "wakeward", "standin") as CORVANE_<NAME>_BIN names
// it, beside the running program, and in the build tree the program was built in, where the
// programs lie at the top and the host tools under tools/<name>/. A binary found nowhere is
// said once on stderr, with the places looked at: without it every launch of that kind fails.
std::optional<std::filesystem::path> find_host_program(std::string_view name);

} // namespace platform
