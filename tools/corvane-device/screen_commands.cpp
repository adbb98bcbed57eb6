/*
 * Makes the screen commands of the platform available as commands of the tool. Most go through
 * screen_command, which builds a handler that forwards the arguments to run_screen_command and
 * passes its exit code back; rotate calls the display functions itself and reports the resulting
 * geometry.
 */
#include "platform/display/screen_commands.h"

#include "commands.h"
#include "platform/display/screen_geometry.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace device_tool {

namespace {

// The screen's commands take their own name first and answer on the tool's streams; each line
// of their errors carries the tool's name like every other error of the tool.
std::function<int(const Arguments&)> screen_command(const std::string& name)
{
    // The name is captured by value because the handler is called long after screen_command has
    // returned.
    return [name](const Arguments& args) {
        Arguments full {name};
        full.insert(full.end(), args.begin(), args.end());
        // Errors are collected first, since the prefix can only be put before whole lines. No
        // errors means no output.
        std::ostringstream errors;
        int code = platform::run_screen_command(full, std::cout, errors);
        // Flushed before the errors are written, so that answers appear ahead of them when both
        // streams share a terminal.
        std::cout.flush();
        std::istringstream lines(errors.str());
        for (std::string line; std::getline(lines, line);)
            std::cerr << "corvane-device: " << line << "\n";
        return code;
    };
}

int rotate(const Arguments& args)
{
    static const char* choices = "rotate needs one of 0, 1, 2, 3 (quarter turns)";
    // Exactly one character from 0 to 3 is accepted, so "01" and "-1" are refused and the
    // subtraction below gives 0 to 3.
    if (args.size() != 1 || args[0].size() != 1 || args[0][0] < '0' || args[0][0] > '3')
        return usage_error(choices);
    // The result is the number of windows told, or negative when the turn is refused.
    int told = platform::rotate_screen(args[0][0] - '0');
    if (told < 0)
        return usage_error(choices);
    // Read after the turn, so the printed width and height are those of the new orientation.
    platform::ScreenGeometry screen = platform::current_screen_geometry();
    std::printf("orientation %s: %dx%d, %d window%s told\n", args[0].c_str(), screen.width, screen.height,
        told, told == 1 ? "" : "s");
    return 0;
}

} // namespace

std::vector<Command> screen_commands()
{
    return {
        {{"tap"}, "X Y", screen_command("tap")},
        {{"press"}, "X Y", screen_command("press")},
        {{"move"}, "X Y", screen_command("move")},
        {{"release"}, "X Y", screen_command("release")},
        {{"hold"}, "X Y MS", screen_command("hold")},
        {{"stroke"}, "X1 Y1 X2 Y2 [X3 Y3 ...] [--ms DURATION] | X1 Y1 X2 Y2 STEPS", screen_command("stroke")},
        {{"key"}, "NAME (SOFT_LEFT, CALL_MAKE, VOLUME_UP, *, #, POWER, Esc, Enter, Left, A, 7, F1...)",
            screen_command("key")},
        {{"screenshot"}, "FILE.png", screen_command("screenshot")},
        {{"dialogs"}, "", screen_command("dialogs")},
        {{"dismiss"}, "[WINDOW]", screen_command("dismiss")},
        {{"rotate"}, "0|1|2|3", rotate},
    };
}

} // namespace device_tool
