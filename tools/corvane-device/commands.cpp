#include "commands.h"

#include "platform/utf16.h"

#include <cstdio>

namespace device_tool {

std::vector<Command> all_commands()
{
    std::vector<Command> commands;
    for (auto& command : registry_commands())
        commands.push_back(std::move(command));
    for (auto& command : host_runtime_commands())
        commands.push_back(std::move(command));
    for (auto& command : screen_commands())
        commands.push_back(std::move(command));
    for (auto& command : call_commands())
        commands.push_back(std::move(command));
    for (auto& command : text_commands())
        commands.push_back(std::move(command));
    return commands;
}

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "corvane-device: %s\n", message.c_str());
    return exit_usage;
}

std::optional<std::u16string> wide_argument(const std::string& argument, const std::string& what)
{
    auto wide = platform::utf8_to_utf16_strict(argument);
    if (!wide) {
        std::fprintf(stderr, "corvane-device: %s is not valid UTF-8 at byte %zu\n", what.c_str(),
            *wide.invalid_at + 1);
        return std::nullopt;
    }
    return std::move(wide.text);
}

} // namespace device_tool
