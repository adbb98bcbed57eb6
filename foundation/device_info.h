#pragma once

// The description of the device that the device log records.

#include <string>

namespace foundation {

// "v=1&OSmajor=...": the version, memory, screen, storage cards, maker and platform.
std::u16string device_info_query();
std::u16string oem_name();

} // namespace foundation
