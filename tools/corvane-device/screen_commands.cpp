#include "platform/display/screen_commands.h"

#include "commands.h"
#include "platform/display/screen_geometry.h"

#include <cstdio>
#include <iostream>
#include <optional>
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

int screen(const Arguments& args)
{
    if (args.empty()) {
        const platform::ScreenGeometry shown = platform::current_screen_geometry();
        std::printf(
            "%dx%d at %d dpi, orientation %d\n", shown.width, shown.height, shown.dpi, shown.orientation);
        return 0;
    }
    if (args.size() != 3)
        return usage_error(
            "screen needs WIDTH HEIGHT DPI (240 320 96, or 480 640 192), or nothing to show it");
    const auto side = std::to_string(platform::largest_screen_side);
    const auto width = number_in(args[0], 1, platform::largest_screen_side);
    if (!width)
        return usage_error("the screen WIDTH is 1 to " + side + ", not " + args[0]);
    const auto height = number_in(args[1], 1, platform::largest_screen_side);
    if (!height)
        return usage_error("the screen HEIGHT is 1 to " + side + ", not " + args[1]);
    const auto dpi = number_in(args[2], 1, platform::largest_screen_dpi);
    if (!dpi)
        return usage_error(
            "the screen DPI is 1 to " + std::to_string(platform::largest_screen_dpi) + ", not " + args[2]);
    const int w = static_cast<int>(*width), h = static_cast<int>(*height), d = static_cast<int>(*dpi);
    if (!platform::set_screen(w, h, d)) {
        std::fprintf(stderr, "corvane-device: the host settings cannot be written\n");
        return exit_failed;
    }
    std::printf("screen %dx%d at %d dpi from the next start of the programs\n", w, h, d);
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
        {{"key"}, "NAME   (the key names are listed below)", screen_command("key")},
        {{"screenshot"}, "FILE.png", screen_command("screenshot")},
        {{"dialogs"}, "", screen_command("dialogs")},
        {{"dismiss"}, "[WINDOW]", screen_command("dismiss")},
        {{"rotate"}, "0|1|2|3", rotate},
        {{"screen"}, "[WIDTH HEIGHT DPI]   (upright; each program reads it when it starts)", screen},
    };
}

} // namespace device_tool
