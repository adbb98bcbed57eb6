/*
 * Copies incoming bytes into one fixed buffer that goes to the target whenever it is full, while a
 * failed flag that is never cleared carries any shortfall to the result of flush.
 */
#include "foundation/buffered_writer.h"

#include <algorithm>
#include <cstring>

namespace foundation {

BufferedWriter::BufferedWriter(Writer& target, std::size_t capacity)
    : target(target)
    , buffer(SharedBuffer::with_size(capacity))
    , data(buffer.writable_data())
{
}

BufferedWriter::~BufferedWriter()
{
    flush();
}

bool BufferedWriter::pass_on(std::size_t n)
{
    if (target.write(data, n) == n)
        return true;
    failed = true;
    return false;
}

std::size_t BufferedWriter::write(const void* source, std::size_t n)
{
    const std::size_t capacity = buffer.size();
    // Without room to collect in, every write goes straight through.
    if (capacity == 0) {
        bool whole = n == 0 || target.write(source, n) == n;
        failed = failed || !whole;
        return whole ? n : 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    std::size_t accepted = 0;
    while (accepted < n) {
        std::size_t take = std::min(capacity - fill, n - accepted);
        std::memcpy(data + fill, bytes + accepted, take);
        fill += take;
        if (fill == capacity) {
            // Emptied before the bytes are passed on, so a refused buffer is dropped, not sent
            // again. With capacity 4 and 3 bytes held, a write of 6 sends two full buffers and
            // leaves 1 byte.
            fill = 0;
            if (!pass_on(capacity))
                return 0;
        }
        accepted += take;
    }
    return accepted;
}

bool BufferedWriter::flush()
{
    if (fill != 0) {
        std::size_t n = fill;
        fill = 0;
        pass_on(n);
    }
    return !failed;
}

} // namespace foundation
