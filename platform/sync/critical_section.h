#pragma once

// Critical sections and interlocked counters. A critical section may be entered again by the
// thread that holds it, as on the device.

#include "platform/types.h"

#include <mutex>

namespace platform {

struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// Both return the new value; full barriers.
LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);

} // namespace platform
