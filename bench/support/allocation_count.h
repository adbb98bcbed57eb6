#pragma once

// The count of heap allocations this benchmark binary has made, from its own operator new.

#include <cstdint>

namespace bench {

std::uint64_t allocation_count();

} // namespace bench
