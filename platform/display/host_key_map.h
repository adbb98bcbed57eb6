#pragma once

// How the host's keyboard stands for the phone's keys, and the key names the device tool
// accepts.

#include "platform/types.h"

#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// The virtual key for an SDL key code, or 0 for a key the phone does not have. F12 is the
// power key: it maps to VK_F12, and the display handles it instead of posting it.
UINT virtual_key_from_host(int sdl_keycode);

// The key the phone's power button stands on.
inline constexpr UINT power_virtual_key = 0x7B;

// A key name of the device tool: a virtual key's usual name ("F1", "Esc", "Left", "A",
// "7"), a phone key ("SOFT_LEFT", "CALL_END", "VOLUME_UP", "*", "#", "POWER"), or a
// number ("0x70", "112"). Names compare without case.
std::optional<UINT> virtual_key_from_name(std::string_view name);

// The words among those names, in the order the device tool's help lists them; letters,
// digits, F1 to F12 and numbers are not listed one by one.
std::vector<std::string_view> key_names();

// The character a key types without modifiers (for WM_CHAR), or 0 when it types none.
char16_t character_of_virtual_key(UINT vk);

} // namespace platform
