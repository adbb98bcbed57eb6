#include "gui/graphics/diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gui::diagnostics {

void log(std::string_view)
{
}

void log(std::u16string_view)
{
}

void fatal(std::string_view message, std::string_view place)
{
    std::string line = "Gluck: " + std::string(message) + " @ " + std::string(place) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(0);
}

} // namespace gui::diagnostics
