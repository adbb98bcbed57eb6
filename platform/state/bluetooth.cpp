/*
 * Turns the setting's text into a mode number and back. No mode is kept here: both reports read
 * and parse the setting on each call, and text that names no mode counts as off.
 */
#include "platform/state/bluetooth.h"

#include "platform/fail_switch.h"
#include "platform/host_settings.h"

namespace platform {

namespace {

// Indexed by the BTH_ mode constants, so the order must follow their values 0, 1 and 2.
constexpr const char* mode_names[] = {"off", "connectable", "discoverable"};

// The stack's answer for a radio that is off; the home screen subtracts it.
constexpr LRESULT tray_status_off = 4;

DWORD current_mode()
{
    return parse_bluetooth_mode(host_setting_or("bluetooth", "off")).value_or(BTH_POWER_OFF);
}

} // namespace

int BthGetMode(DWORD* mode)
{
    if (!mode)
        return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (should_fail("BthGetMode"))
        return static_cast<int>(ERROR_SERVICE_NOT_ACTIVE);
    *mode = current_mode();
    return static_cast<int>(ERROR_SUCCESS);
}

LRESULT bluetooth_tray_status()
{
    return tray_status_off + static_cast<LRESULT>(current_mode());
}

std::optional<DWORD> parse_bluetooth_mode(std::string_view text)
{
    for (DWORD mode = BTH_POWER_OFF; mode <= BTH_DISCOVERABLE; ++mode)
        if (text == mode_names[mode])
            return mode;
    // Accepted on reading but never written back: bluetooth_mode_name gives "connectable" for this
    // mode.
    if (text == "on")
        return BTH_CONNECTABLE;
    return std::nullopt;
}

const char* bluetooth_mode_name(DWORD mode)
{
    return mode <= BTH_DISCOVERABLE ? mode_names[mode] : "off";
}

bool set_bluetooth_mode(DWORD mode)
{
    return set_host_setting("bluetooth", bluetooth_mode_name(mode));
}

} // namespace platform
