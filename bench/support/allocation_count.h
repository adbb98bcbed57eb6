#pragma once

// The count of heap allocations this benchmark binary has made: every call of malloc, calloc,
// realloc and the aligned allocators, and so every operator new, on any thread.

#include <cstdint>

namespace bench {

std::uint64_t allocation_count();

} // namespace bench
