#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gui {

// Key codes of the system's key table; only those the elements react to are named here.
namespace key {
inline constexpr std::int32_t none = 0;
inline constexpr std::int32_t up = 6;
inline constexpr std::int32_t down = 7;
inline constexpr std::int32_t enter = 9;
inline constexpr std::int32_t call_make = 58;
inline constexpr std::int32_t count = 65;
} // namespace key

// The name of a key code ("Up", "CALL_MAKE"); empty for a code outside the table.
std::u16string_view find_key_name(std::int32_t code);

// The code of a key name, compared exactly; 0 ("None") for a name the table does not hold.
std::int32_t find_key_code(std::u16string_view name);

} // namespace gui
