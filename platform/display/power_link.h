#pragma once

// What the display needs of the power manager: whether the phone's display is dark, and the
// power key.

namespace platform {

// True while the power state is display-off or suspended.
bool display_is_dark();

// The power key: a lit display goes off, a dark one comes on.
void press_power_key();

} // namespace platform
