#pragma once

// Waiting on kernel objects: processes, message-queue readers, named mutexes.

#include "platform/types.h"

namespace platform {

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// A mutex is taken by the wait, which returns WAIT_ABANDONED when the thread or process that
// held it ended without releasing it; other objects are signalled while their wait descriptor
// is readable.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);

// Waits for any one of the objects (wait_all must be FALSE); the result is WAIT_OBJECT_0 plus
// the index of the first signalled one, WAIT_TIMEOUT, or WAIT_FAILED. Mutexes cannot be part
// of such a wait.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD timeout_ms);

void Sleep(DWORD ms);

} // namespace platform
