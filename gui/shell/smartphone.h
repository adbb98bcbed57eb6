#pragma once

namespace gui {

// Whether the device is a smartphone (no touch screen), asked of the system each time; the
// cached form keeps the first answer for the life of the process.
bool detect_smartphone();
bool is_smartphone();

} // namespace gui
