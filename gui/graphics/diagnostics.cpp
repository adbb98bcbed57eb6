/*
 * Passes narrow and wide text to the process log, and fatal errors to foundation::gluck, which
 * takes the place first.
 */
#include "gui/graphics/diagnostics.h"

#include "foundation/log.h"

#include <string>

namespace gui::diagnostics {

void log(std::string_view text)
{
    foundation::get_log() << std::string(text);
}

void log(std::u16string_view text)
{
    foundation::get_log() << std::u16string(text);
}

void fatal(std::string_view message, std::string_view place)
{
    foundation::gluck(place, message);
}

} // namespace gui::diagnostics
