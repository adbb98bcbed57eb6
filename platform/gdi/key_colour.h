#pragma once

#include <cstdint>

namespace platform {

// The pixel value that keyed pictures treat as transparent. Text over it is drawn solid or not
// at all, so that keyed caches get no fringes of the key colour.
inline constexpr std::uint16_t key_colour = 0xF81F;

} // namespace platform
