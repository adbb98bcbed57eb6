#include "commands.h"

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
    return commands;
}

int usage_error(const std::string& message)
{
    std::fprintf(stderr, "corvane-device: %s\n", message.c_str());
    return exit_usage;
}

} // namespace device_tool
