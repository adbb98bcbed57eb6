#pragma once

// The device tool's commands for the screen of a running program:
//   tap X Y                 a press and release at one point
//   press X Y, move X Y, release X Y   one stylus event each
//   hold X Y MS             a press, and a release MS milliseconds later
//   stroke X1 Y1 X2 Y2 [X3 Y3 ...] [--ms DURATION]
//                           a press, moves through every point (turn points of straight legs,
//                           samples 8 pixels apart) over DURATION ms (default 250), a release
//   stroke X1 Y1 X2 Y2 N    a press, N moves along the line at once, a release
//   key NAME                a press and release of a key (names: host_key_map.h)
//   screenshot FILE.png     the last presented frame
//   dialogs                 the open message boxes: window, pid, caption, text
//   dismiss [WINDOW]        closes one box, or every open box
// Points off the current screen and screenshot files whose names do not end in .png are refused
// as wrong command lines. Each returns the tool's exit code and writes its answer or error to
// the streams.

#include <ostream>
#include <string>
#include <vector>

namespace platform {

int run_screen_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace platform
