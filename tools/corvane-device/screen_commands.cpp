#include "commands.h"

#include "platform/display/screen_commands.h"

#include <iostream>

namespace device_tool {

namespace {

// The screen's commands take their own name first and answer on the tool's streams.
std::function<int(const Arguments&)> screen_command(const std::string& name)
{
    return [name](const Arguments& args) {
        Arguments full {name};
        full.insert(full.end(), args.begin(), args.end());
        int code = platform::run_screen_command(full, std::cout, std::cerr);
        std::cout.flush();
        return code;
    };
}

} // namespace

std::vector<Command> screen_commands()
{
    return {
        {{"tap"}, "X Y", screen_command("tap")},
        {{"stroke"}, "X1 Y1 X2 Y2 [STEPS]", screen_command("stroke")},
        {{"key"}, "NAME (SOFT_LEFT, CALL_MAKE, VOLUME_UP, *, #, POWER, Esc, Enter, Left, A, 7, F1...)",
            screen_command("key")},
        {{"screenshot"}, "FILE.png", screen_command("screenshot")},
        {{"dialogs"}, "", screen_command("dialogs")},
        {{"dismiss"}, "[WINDOW]", screen_command("dismiss")},
    };
}

} // namespace device_tool
