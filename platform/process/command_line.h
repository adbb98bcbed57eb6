#pragma once

// How a program of the device splits the command line it is started with into arguments.
// Blanks and tabs separate arguments outside double quotes; a double quote toggles quoting;
// 2n backslashes before a double quote give n backslashes and the quote toggles, 2n+1 give n
// backslashes and a literal quote; backslashes before anything else stay as they are.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::vector<std::u16string> split_command_line(std::u16string_view command_line);

} // namespace platform
