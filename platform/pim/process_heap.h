#pragma once

// The process heap, in which the object model hands out its property buffers: one heap per
// process, whose blocks are freed with HeapFree on the same handle.
//
// Fail switch: "HeapAlloc" (also fails HeapReAlloc).

#include "platform/types.h"

#include <cstddef>

namespace platform {

HANDLE GetProcessHeap();

// Null, with ERROR_NOT_ENOUGH_MEMORY, when memory is short or the heap is not the process's.
void* HeapAlloc(HANDLE heap, DWORD flags, std::size_t bytes);
// The block moved or grown; the old block stays valid when it fails.
void* HeapReAlloc(HANDLE heap, DWORD flags, void* block, std::size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, void* block);

} // namespace platform
