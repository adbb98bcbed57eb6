#pragma once

// Where the graphics code reports: the process log and the fatal-error routine.

#include <string_view>

namespace gui::diagnostics {

void log(std::string_view text);
void log(std::u16string_view text);
[[noreturn]] void fatal(std::string_view message, std::string_view place);

} // namespace gui::diagnostics
