#include "commands.h"
#include "platform/display/display_server.h"

#include <cstdio>

namespace device_tool {

namespace {

// Longer texts are a mistake on the command line, not typing.
constexpr std::size_t most_typed_units = 4096;

// Typed text reaches the program as characters, one UTF-16 unit each, as committed input of
// the device's input methods does.
int type(const Arguments& args)
{
    if (args.size() != 1)
        return usage_error("type needs one TEXT");
    auto text = wide_argument(args[0], "the text");
    if (!text)
        return exit_usage;
    if (text->size() > most_typed_units)
        return usage_error("type takes at most 4096 UTF-16 units");
    for (const char16_t c : *text) {
        if (!platform::send_display_input(platform::InputEvent::typed(c))) {
            std::fprintf(stderr, "corvane-device: no running program shows the screen\n");
            return exit_failed;
        }
    }
    return 0;
}

} // namespace

std::vector<Command> text_commands()
{
    return {
        {{"type"}, "TEXT (typed as characters into the control with the focus)", type},
    };
}

} // namespace device_tool
