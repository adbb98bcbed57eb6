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
// The target and parameters of a shortcut's command (the text after '#').
std::optional<Shortcut> parse_command(std::u16string_view command);
// As parse_shortcut, with a target ":alias" replaced by the command the registry names for it
// (value "1" of HKEY_LOCAL_MACHINE\Software\Microsoft\Shell\Rai\:alias) and the shortcut's
// parameters after the command's own. Aliases naming aliases are followed a few times; one that
// goes on, has no command or holds a key separator gives nothing.
std::optional<Shortcut> read_shortcut(std::string_view text);

} // namespace platform
