#pragma once

// The device tool's commands for the screen of a running program:
//   tap X Y                 a press and release at one point
//   stroke X1 Y1 X2 Y2 [N]  a press, N moves (default 8) along the line, a release
//   key NAME                a press and release of a key (names: host_key_map.h)
//   screenshot FILE.png     the last presented frame
//   dialogs                 the open message boxes: window, pid, caption, text
//   dismiss [WINDOW]        closes one box, or every open box
// Each returns the tool's exit code and writes its answer or error to the streams.

#include <ostream>
#include <string>
#include <vector>

namespace platform {

int run_screen_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace platform
