#pragma once

// The entry points of the simulated shell module, aygshell: the sound calls of
// platform/state/sound.h.

#include "platform/process/modules.h"

namespace platform {

ModuleExports aygshell_exports();

} // namespace platform
