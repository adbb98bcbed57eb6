/*
 * Joins the tables of the command groups into one list and gives the handlers shared checks for
 * their arguments. usage_error and wide_argument print the reason to stderr themselves, while
 * number_in stays silent and leaves the message to its caller. A handler can therefore turn an
 * empty result straight into an exit code.
 */
#include "commands.h"

#include "platform/utf16.h"

#include <charconv>
#include <cstdio>

namespace device_tool {

std::vector<Command> all_commands()
{
    using Group = std::vector<Command> (*)();
    // One group a line, so that each new group adds its own.
    static constexpr Group groups[] = {
        registry_commands,
        host_runtime_commands,
        screen_commands,
        call_commands,
        state_commands,
        text_commands,
        pim_commands,
    };
    std::vector<Command> commands;
    for (Group group : groups)
        for (auto& command : group())
            commands.push_back(std::move(command));
    return commands;
}

std::optional<long long> number_in(const std::string& text, long long low, long long high)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end test refuses "12x"; empty
    // text, a leading space or plus sign and overflow fail too.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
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
        // invalid_at counts from 0, the message from 1.
        std::fprintf(stderr, "corvane-device: %s is not valid UTF-8 at byte %zu\n", what.c_str(),
            *wide.invalid_at + 1);
        return std::nullopt;
    }
    return std::move(wide.text);
}

} // namespace device_tool
