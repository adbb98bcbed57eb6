// corvane-device: drives a device root from the host while the programs run.

#include "commands.h"
#include "platform/device_root.h"

#include <cstdio>
#include <string>

using namespace device_tool;

namespace {

void print_usage(const std::vector<Command>& commands)
{
    std::fprintf(stderr, "usage: corvane-device [--root DIR] COMMAND...\ncommands:\n");
    for (const auto& command : commands) {
        std::string words;
        for (const auto& word : command.words)
            words += word + " ";
        std::fprintf(stderr, "  %s%s\n", words.c_str(), command.usage.c_str());
    }
}

bool starts_with(const Arguments& args, const std::vector<std::string>& words)
{
    if (args.size() < words.size())
        return false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (args[i] != words[i])
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args(argv + 1, argv + argc);
    auto commands = all_commands();
    if (!args.empty() && args[0] == "--root") {
        if (args.size() < 2)
            return usage_error("--root needs a directory");
        platform::set_device_root(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty() || args[0] == "--help" || args[0] == "help") {
        print_usage(commands);
        return args.empty() ? exit_usage : 0;
    }
    for (const auto& command : commands) {
        if (starts_with(args, command.words))
            return command.run(Arguments(args.begin() + static_cast<long>(command.words.size()), args.end()));
    }
    std::fprintf(stderr, "corvane-device: unknown command '%s'\n", args[0].c_str());
    print_usage(commands);
    return exit_usage;
}
