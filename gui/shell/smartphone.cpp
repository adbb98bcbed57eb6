/*
 * Asks the system for its platform type and compares it with "smartphone" regardless of letter
 * case.
 */
#include "gui/shell/smartphone.h"

#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/state/system_info.h"

#include <array>
#include <string>

namespace gui {

bool detect_smartphone()
{
    std::array<char16_t, 200> buffer {};
    // A failed call counts as an empty type, and so as no smartphone.
    if (!platform::SystemParametersInfo(platform::SPI_GETPLATFORMTYPE, 200, buffer.data(), 0))
        buffer[0] = 0;
    std::u16string platform_type = buffer.data();
    foundation::get_log() << "static_capability_is_smartphone=" << platform_type << "\n";
    return foundation::to_lower_copy(platform_type) == u"smartphone";
}

bool is_smartphone()
{
    // Initialised on the first call only, so the system is asked once.
    static const bool smartphone = detect_smartphone();
    return smartphone;
}

} // namespace gui
