// corvane-device: drives a device root from the host while the programs run.

#include "commands.h"
#include "platform/device_root.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

using namespace device_tool;

namespace {

// Shows the root that this command line would use, so --root given before help changes the path
// printed. The caller picks the stream: stdout when help was asked for, stderr when the command is
// missing.
void print_help(std::FILE* to, const std::filesystem::path& root, const std::vector<Command>& commands)
{
    std::fprintf(to,
        "usage: corvane-device [--root DIR | --root=DIR] COMMAND...\n"
        "Drives a device root while its programs run.\n\n"
        "The device root is DIR, else $CORVANE_ROOT, else $XDG_DATA_HOME/corvane/device\n"
        "(~/.local/share/corvane/device without XDG_DATA_HOME); here: %s\n"
        "KEY is a full registry key path such as HKEY_CURRENT_USER\\Software\\Hemlo.\n"
        "state sets what the phone reports (battery, memory, Bluetooth, sound, operator, signal,\n"
        "unread SMS and e-mail, missed calls, tasks, connections); running programs see it at once.\n\n"
        "commands:\n",
        root.c_str());
    for (const auto& command : commands) {
        std::string words;
        for (const auto& word : command.words)
            words += word + " ";
        std::fprintf(to, "  %s%s\n", words.c_str(), command.usage.c_str());
    }
    // help is recognised by read_options and has no entry in the table, so it is listed by hand.
    std::fprintf(to, "  help\n");
}

// Compares whole words: "power on" starts with {"power"}, but "powers" does not. Words beyond the
// given ones are ignored, since they are the command's arguments.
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

// What the options before the command ask for; a wrong one has printed its error.
enum class Options { run, help, wrong };

// Removes the options from the front of args, so that on run the command's first word is args[0].
// Reading stops at the first word without a dash; anything later, dashed or not, is left to the
// command. When --root is repeated, the last one wins.
Options read_options(Arguments& args, std::optional<std::string>& root)
{
    while (!args.empty() && args[0].rfind("-", 0) == 0) {
        if (args[0] == "--help" || args[0] == "-h")
            return Options::help;
        if (args[0] == "--root" || args[0].rfind("--root=", 0) == 0) {
            bool joined = args[0] != "--root";
            if (!joined && args.size() < 2) {
                usage_error("--root needs a directory");
                return Options::wrong;
            }
            // The 7 characters of "--root=" are cut off: "--root=/tmp/dev" gives "/tmp/dev". That
            // form takes up one argument and "--root DIR" two, which is what the erase below
            // removes.
            root = joined ? args[0].substr(7) : args[1];
            if (root->empty()) {
                usage_error("--root needs a directory");
                return Options::wrong;
            }
            args.erase(args.begin(), args.begin() + (joined ? 1 : 2));
            continue;
        }
        usage_error("unknown option " + args[0] + " (corvane-device help lists the options)");
        return Options::wrong;
    }
    return !args.empty() && args[0] == "help" ? Options::help : Options::run;
}

// The result points into commands, so the vector must outlive it and stay unchanged. Null means
// that no command matches.
const Command* find_command(const std::vector<Command>& commands, const Arguments& args)
{
    for (const auto& command : commands) {
        if (starts_with(args, command.words))
            return &command;
    }
    return nullptr;
}

// The words given that begin some command, and the distinct words that may follow them.
int unknown_command(const std::vector<Command>& commands, const Arguments& args)
{
    // The longest beginning is tried first. For "call foo" the two words lead nowhere, so "call"
    // alone is tried and the error lists incoming, connected, hangup and missed. args must not be
    // empty, as the last message reads args[0].
    for (std::size_t given = std::min<std::size_t>(args.size(), 2); given > 0; --given) {
        std::vector<std::string> prefix(args.begin(), args.begin() + static_cast<long>(given));
        std::vector<std::string> next;
        for (const auto& command : commands) {
            // The size check comes first because it makes words[given] valid; the find keeps a
            // word shared by several commands from being listed twice.
            if (command.words.size() > given
                && starts_with(
                    prefix, {command.words.begin(), command.words.begin() + static_cast<long>(given)})
                && std::find(next.begin(), next.end(), command.words[given]) == next.end())
                next.push_back(command.words[given]);
        }
        if (next.empty())
            continue;
        std::string words;
        std::string choices;
        for (const auto& word : prefix)
            words += (words.empty() ? "" : " ") + word;
        for (const auto& word : next)
            choices += (choices.empty() ? "" : ", ") + word;
        return usage_error(words + " needs one of " + choices);
    }
    return usage_error("unknown command '" + args[0] + "' (corvane-device help lists the commands)");
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args(argv + 1, argv + argc);
    auto commands = all_commands();
    std::optional<std::string> root;
    Options options = read_options(args, root);
    // Worked out before the options are judged because both help outputs print it.
    std::filesystem::path chosen = root ? std::filesystem::path(*root) : platform::default_device_root();
    if (options == Options::wrong)
        return exit_usage;
    if (options == Options::help) {
        print_help(stdout, chosen, commands);
        return 0;
    }
    if (args.empty()) {
        print_help(stderr, chosen, commands);
        return exit_usage;
    }
    const Command* command = find_command(commands, args);
    if (!command)
        return unknown_command(commands, args);
    // The root is checked after the command is found, so a mistyped command exits with 2 even on
    // an unusable root, and help works without a usable one.
    if (auto problem = platform::device_root_problem(chosen); !problem.empty()) {
        std::fprintf(stderr, "corvane-device: device root %s %s\n", chosen.c_str(), problem.c_str());
        return exit_failed;
    }
    if (root)
        platform::set_device_root(*root);
    // The handler gets what follows the command's words: "--root /tmp/dev call missed 555" passes
    // just "555".
    return command->run(Arguments(args.begin() + static_cast<long>(command->words.size()), args.end()));
}
