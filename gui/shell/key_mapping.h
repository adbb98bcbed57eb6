#pragma once

// Windows virtual keys turned into the codes of the system's key table.

#include "foundation/log.h"
#include "gui/elements/key_table.h"
#include "platform/types.h"

#include <cstdint>

namespace gui {

// Every key the table does not list gives 0 ("None"); Escape and Back both give "Backspace",
// since the phone's Back key is the one that closes things.
key::Code key_code_from_vk(platform::UINT vk);

// Writes the code's name, "None" for a code outside the table.
foundation::LogStream& log_key_name(foundation::LogStream& stream, std::int32_t code);

} // namespace gui
