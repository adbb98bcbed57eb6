#pragma once

// GetSystemMetrics: the screen's size from the host's screen geometry, and the icon sizes from
// the host settings icon_size and small_icon_size (32 and 16 at 96 dpi, in proportion at other
// densities).

namespace platform {

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

// 0 for a metric the host does not know.
int GetSystemMetrics(int index);

} // namespace platform
