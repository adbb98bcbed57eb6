// corvane-device: drives a device root from the host while the programs run.

#include "commands.h"
#include "platform/device_root.h"
#include "platform/display/host_key_map.h"
#include "platform/fs/seed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace device_tool;

namespace {

namespace fs = std::filesystem;

// The words of the list after the lead, wrapped to lines of the help's width.
std::string wrapped(const std::string& lead, const std::vector<std::string>& words)
{
    // The comma counts as part of its word, and one space goes before it. With 90 characters on
    // the line, a word of 5 ends at 96 and stays, while one of 6 moves to a new line.
    constexpr std::size_t width = 96;
    std::string text = lead;
    std::size_t line = text.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = words[i] + (i + 1 < words.size() ? "," : "");
        if (line + 1 + word.size() > width) {
            text += "\n   ";
            line = 3;
        }
        text += " " + word;
        line += 1 + word.size();
    }
    return text + "\n";
}

std::string key_list()
{
    std::vector<std::string> words;
    for (const auto name : platform::key_names())
        words.emplace_back(name);
    for (const char* more : {"A to Z", "0 to 9", "F1 to F12", "or a virtual-key number 1-254 (0x01-0xFE)"})
        words.emplace_back(more);
    return wrapped("key names (without case):", words);
}

void print_help(std::FILE* to, const fs::path& root, const std::vector<Command>& commands)
{
    std::fprintf(to,
        "usage: corvane-device [--root DIR | --root=DIR] COMMAND...\n"
        "Drives a device root while its programs run.\n\n"
        "The device root is DIR, else $CORVANE_ROOT, else $XDG_DATA_HOME/corvane/device\n"
        "(~/.local/share/corvane/device without XDG_DATA_HOME); here: %s\n"
        "A root that does not exist yet is laid out as the demo phone, in a folder that exists.\n"
        "KEY is a full registry key path such as HKEY_CURRENT_USER\\Software\\Hemlo.\n"
        "state sets what the phone reports (battery, memory, Bluetooth, sound, operator, signal,\n"
        "unread SMS and e-mail, missed calls, tasks, connections); running programs see it at once.\n\n"
        "commands:\n",
        root.c_str());
    for (const auto& command : commands) {
        std::string line = " ";
        for (const auto& word : command.words)
            line += " " + word;
        if (!command.usage.empty())
            line += " " + command.usage;
        std::fprintf(to, "%s\n", line.c_str());
    }
    std::fprintf(to, "  help\n\n%s", key_list().c_str());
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

// What the options before the command ask for; a wrong one has printed its error.
enum class Options { run, help, wrong };

// Takes the options off the front of args, so that on run the command's first word is args[0]. The
// loop ends at the first word without a leading dash, which leaves later options such as --remote
// to the command's handler. With several --root the last one wins.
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
            // "--root=demo" loses the 7 characters of "--root=" and uses up one argument; "--root
            // demo" takes the next word, whatever it looks like, and uses up two.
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

// The first entry whose words match wins, so an entry {"a"} placed before {"a", "b"} would hide
// it. The result points into commands, which must outlive it.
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
    // The longer prefix is tried first, so the hint is as specific as it can be. "pim contact foo"
    // matches at two words and offers add, list and remove; "pim foo" finds nothing at two, then
    // offers contact and appointment at one.
    for (std::size_t given = std::min<std::size_t>(args.size(), 2); given > 0; --given) {
        std::vector<std::string> prefix(args.begin(), args.begin() + static_cast<long>(given));
        std::vector<std::string> next;
        for (const auto& command : commands) {
            // The size test makes sure that words[given] exists, and the search in next keeps
            // "contact" from being offered once for each of its three commands.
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
    // args must not be empty here; main has already answered an empty list with the help text.
    return usage_error("unknown command '" + args[0] + "' (corvane-device help lists the commands)");
}

// Why a root named on the command line or in CORVANE_ROOT is not made: a mistyped folder would
// otherwise become a whole phone. The default root is made with the folders above it.
std::string named_root_problem(const fs::path& root)
{
    // A trailing slash leaves an empty last component: "a/b/" has the parent "a/b". Without this
    // step the folder tested below would be the root itself instead of the one above it.
    fs::path normal = root.lexically_normal();
    if (normal.filename().empty())
        normal = normal.parent_path();
    const fs::path folder = normal.has_parent_path() ? normal.parent_path() : fs::path(".");
    std::error_code error;
    // A path that is simply not there is no error to exists. When the path cannot be examined, no
    // problem is reported here and main goes on to device_root_problem.
    if (fs::exists(normal, error) || error || fs::exists(folder, error) || error)
        return {};
    return "is not made: its folder " + folder.string() + " does not exist";
}

// An empty CORVANE_ROOT does not count as a name, so the check of the folder above is skipped for
// it.
bool root_named(const std::optional<std::string>& root)
{
    const char* variable = std::getenv("CORVANE_ROOT");
    return root || (variable && *variable);
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args(argv + 1, argv + argc);
    auto commands = all_commands();
    std::optional<std::string> root;
    Options options = read_options(args, root);
    fs::path chosen = root ? fs::path(*root) : platform::default_device_root();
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
    // The command is looked up before the root is touched, so a mistyped command does not lay out
    // a new phone.
    const Command* command = find_command(commands, args);
    if (!command)
        return unknown_command(commands, args);
    std::string problem = root_named(root) ? named_root_problem(chosen) : std::string();
    if (problem.empty())
        problem = platform::device_root_problem(chosen);
    if (!problem.empty()) {
        std::fprintf(stderr, "corvane-device: device root %s %s\n", chosen.c_str(), problem.c_str());
        return exit_failed;
    }
    // Handlers receive their arguments and no root, so the platform has to know the directory
    // before run is called.
    if (root)
        platform::set_device_root(*root);
    // Seeding follows both checks of the root. The notice goes to stderr, which keeps it out of
    // the command's result on stdout.
    if (platform::seed_device_root(chosen))
        std::fprintf(stderr, "corvane-device: laid out a new device root at %s\n", chosen.c_str());
    // Drops the command's own words: "pim contact remove 5" hands {"5"} to the handler, whose
    // result becomes the exit code.
    return command->run(Arguments(args.begin() + static_cast<long>(command->words.size()), args.end()));
}
