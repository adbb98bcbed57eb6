#include "platform/display/power_link.h"

#include "platform/host_settings.h"

namespace platform {

namespace {

// The power state every process of the root shares; the device tool's power commands and
// the power key change it.
constexpr const char* power_state_key = "power_state";

} // namespace

bool display_is_dark()
{
    std::string state = host_setting_or(power_state_key, "on");
    return state == "display-off" || state == "suspend";
}

void press_power_key()
{
    set_host_setting(power_state_key, display_is_dark() ? "on" : "display-off");
}

} // namespace platform
