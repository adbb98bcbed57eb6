#pragma once

// The game API's input: while a program has it open, the phone's hardware keys go to that
// program instead of the shell. The host keeps it as a flag that tests read.

#include "platform/types.h"

namespace platform {

// Opening twice without closing fails, as closing while closed does.
int GXOpenInput();
int GXCloseInput();

bool game_keys_open();

} // namespace platform
