#pragma once

// The locale's case mapping of UTF-16 text, one unit to one unit.

#include "platform/types.h"

namespace platform {

// Change `length` units in place and return `length`, by the one case table of the system
// (case_table.h), under which names are compared too.
DWORD CharLowerBuff(LPWSTR text, DWORD length);
DWORD CharUpperBuff(LPWSTR text, DWORD length);

} // namespace platform
