/*
 * Backs the process heap with malloc, realloc and free. One fixed handle value stands for the
 * heap; a call with a different handle is refused before the allocator is touched.
 */
#include "platform/pim/process_heap.h"

#include "platform/fail_switch.h"

#include <cstdlib>

namespace platform {

namespace {

// A handle that no kernel object ever takes: the heap is this process's allocator.
HANDLE const process_heap = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x48454150));

} // namespace

HANDLE GetProcessHeap()
{
    return process_heap;
}

void* HeapAlloc(HANDLE heap, DWORD, std::size_t bytes)
{
    if (heap != process_heap || should_fail("HeapAlloc")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A request for 0 bytes takes 1, so a null result means failure and nothing else.
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (!block)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

void* HeapReAlloc(HANDLE heap, DWORD, void* block, std::size_t bytes)
{
    if (heap != process_heap || should_fail("HeapAlloc")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Asking realloc for 0 bytes could free the block, so the size is at least 1 here too.
    void* grown = std::realloc(block, bytes == 0 ? 1 : bytes);
    if (!grown)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return grown;
}

BOOL HeapFree(HANDLE heap, DWORD, void* block)
{
    if (heap != process_heap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::free(block);
    return TRUE;
}

} // namespace platform
