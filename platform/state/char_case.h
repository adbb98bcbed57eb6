#pragma once

// The locale's case mapping of UTF-16 text, one unit to one unit.

#include "platform/types.h"

namespace platform {

// Change `length` units in place and return `length`. Covered are Basic Latin, Latin-1,
// Latin Extended-A, Greek and Cyrillic; other units stay as they are.
DWORD CharLowerBuff(LPWSTR text, DWORD length);
DWORD CharUpperBuff(LPWSTR text, DWORD length);

} // namespace platform
