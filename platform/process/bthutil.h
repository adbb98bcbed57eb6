#pragma once

// The entry points of the simulated Bluetooth utility module, bthutil: the radio mode of
// platform/state/bluetooth.h.

#include "platform/process/modules.h"

namespace platform {

ModuleExports bthutil_exports();

} // namespace platform
