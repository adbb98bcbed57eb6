/*
 * Serves reads from memory by moving a position that stays between 0 and the buffer's size, which
 * keeps left() from wrapping below zero.
 */
#include "foundation/memory_reader.h"

#include <algorithm>
#include <cstring>

namespace foundation {

MemoryReader::MemoryReader(const SharedBuffer& buffer)
    : buffer(buffer)
{
}

std::size_t MemoryReader::read(void* destination, std::size_t n)
{
    // With 10 bytes and position 8, a request for 5 copies 2 and returns 2.
    std::size_t take = std::min(n, left());
    if (take != 0)
        std::memcpy(destination, buffer.data() + position, take);
    position += static_cast<std::uint32_t>(take);
    return take;
}

std::size_t MemoryReader::skip(std::size_t n)
{
    std::size_t take = std::min(n, left());
    position += static_cast<std::uint32_t>(take);
    return take;
}

bool MemoryReader::seek(std::int64_t to)
{
    // The end itself is allowed, and a refused seek leaves the position unchanged.
    if (to < 0 || static_cast<std::uint64_t>(to) > buffer.size())
        return false;
    position = static_cast<std::uint32_t>(to);
    return true;
}

} // namespace foundation
