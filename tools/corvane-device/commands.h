#pragma once

// The device tool's command table: each command is a word (or two) and a handler that takes
// the remaining arguments. New areas add their table to all_commands().

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace device_tool {

using Arguments = std::vector<std::string>;

struct Command {
    // The words that select the command, e.g. {"reg", "get"}.
    std::vector<std::string> words;
    // Shown in the usage text after the words.
    std::string usage;
    // Returns the process exit code; prints its result to stdout and errors to stderr.
    std::function<int(const Arguments&)> run;
};

std::vector<Command> registry_commands();
std::vector<Command> host_runtime_commands();
std::vector<Command> screen_commands();
std::vector<Command> call_commands();
std::vector<Command> state_commands();
std::vector<Command> text_commands();
std::vector<Command> pim_commands();
std::vector<Command> all_commands();

// Exit codes: 0 done, 1 the operation failed, 2 the command line was wrong.
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;

int usage_error(const std::string& message);

// The whole text as a decimal number from low to high, or none.
std::optional<long long> number_in(const std::string& text, long long low, long long high);

// The UTF-16 form of a name or text from the command line, or none after an error that says
// where it is not UTF-8. Bad bytes are never replaced: two different names would then
// become the same key, value or file.
std::optional<std::u16string> wide_argument(const std::string& argument, const std::string& what);

} // namespace device_tool
