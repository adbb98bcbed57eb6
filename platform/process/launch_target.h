#pragma once

// What runs on the host for a CE path that a program starts (internal to process).

#include "platform/types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;

struct LaunchTarget {
    std::filesystem::path binary;
    std::vector<std::string> arguments; // after the program's own name
    std::u16string program; // the CE path the process stands for
    std::u16string parameters; // as the program receives them
    std::vector<std::string> environment;
};

// Null with the last error set when nothing can run for the path.
std::optional<LaunchTarget> resolve_launch(std::u16string_view ce_path, std::u16string_view parameters);

// A shortcut's target and parameters: "<count>#<target> <parameters>", the target quoted when
// it holds blanks.
struct Shortcut {
    std::u16string target;
    std::u16string parameters;
};
std::optional<Shortcut> parse_shortcut(std::string_view text);

} // namespace platform
