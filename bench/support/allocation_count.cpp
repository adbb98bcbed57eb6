#include "bench/support/allocation_count.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

// The C allocator's entry points are replaced for the whole binary, the libraries it loads
// included, so that an allocation made by malloc, calloc, realloc or an aligned allocation
// counts as much as one made by operator new (which the C++ runtime makes through malloc or
// aligned_alloc). Each entry counts and hands the work to glibc's own allocator.

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);
}

namespace {

constinit std::atomic<std::uint64_t> allocations = 0;

void count()
{
    allocations.fetch_add(1, std::memory_order_relaxed);
}

bool is_power_of_two(std::size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

namespace bench {

std::uint64_t allocation_count()
{
    return allocations.load(std::memory_order_relaxed);
}

} // namespace bench

extern "C" {

void* malloc(std::size_t size) noexcept
{
    count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count_of, std::size_t size) noexcept
{
    count();
    return __libc_calloc(count_of, size);
}

void* realloc(void* memory, std::size_t size) noexcept
{
    count();
    return __libc_realloc(memory, size);
}

void* reallocarray(void* memory, std::size_t count_of, std::size_t size) noexcept
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count_of, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(memory, bytes);
}

void free(void* memory) noexcept
{
    __libc_free(memory);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept
{
    if (!is_power_of_two(alignment) || alignment % sizeof(void*) != 0)
        return EINVAL;
    void* memory = memalign(alignment, size);
    if (!memory)
        return ENOMEM;
    *out = memory;
    return 0;
}

} // extern "C"
