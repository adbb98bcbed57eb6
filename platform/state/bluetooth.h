#pragma once

// The Bluetooth radio. Its mode is host state, the setting "bluetooth" of the root: "off",
// "connectable" or "discoverable" (off by default), so that the device tool and tests can turn
// the radio while programs run. Two stacks report it: the Microsoft stack through the bthutil
// module's BthGetMode, and the WIDCOMM stack through its tray window, which answers a
// registered window message with its stack status.

#include "platform/types.h"

#include <optional>
#include <string_view>

namespace platform {

inline constexpr DWORD BTH_POWER_OFF = 0;
inline constexpr DWORD BTH_CONNECTABLE = 1;
inline constexpr DWORD BTH_DISCOVERABLE = 2;

inline constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;

// ERROR_SUCCESS with the mode; ERROR_INVALID_PARAMETER for a null mode and
// ERROR_SERVICE_NOT_ACTIVE while the failure switch "BthGetMode" is on (the mode is then left
// as it was).
int BthGetMode(DWORD* mode);

using BthGetModeFunction = int (*)(DWORD* mode);

// The WIDCOMM tray: its window class and the message it answers.
inline constexpr const char16_t* bluetooth_tray_class = u"WCE_BTTRAY";
inline constexpr const char16_t* bluetooth_status_message = u"WIDCOMM_WM_GETSTACKSTATUS";

// The tray's answer to the status message: 4 while the radio is off, 4 + the mode otherwise.
LRESULT bluetooth_tray_status();

// The mode for a setting's text, none for a text that names no mode.
std::optional<DWORD> parse_bluetooth_mode(std::string_view text);
const char* bluetooth_mode_name(DWORD mode);
bool set_bluetooth_mode(DWORD mode);

} // namespace platform
