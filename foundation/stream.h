#pragma once

// The two stream interfaces through which files, memory and the cache encoding meet, so one
// reader or writer of a format works over a file or over bytes in memory.

#include <cstddef>
#include <cstdint>

namespace foundation {

class Reader {
public:
    virtual ~Reader() = default;

    // Bytes copied; 0 at the end or on failure.
    virtual std::size_t read(void* destination, std::size_t n) = 0;
    // Bytes passed over.
    virtual std::size_t skip(std::size_t n) = 0;
    virtual bool is_open() const = 0;
    virtual std::size_t size() const = 0;
    // Position from the beginning; false when it cannot be reached.
    virtual bool seek(std::int64_t position) = 0;
    virtual std::size_t tell() const = 0;
};

class Writer {
public:
    virtual ~Writer() = default;

    // Bytes accepted.
    virtual std::size_t write(const void* source, std::size_t n) = 0;
    virtual bool is_open() const = 0;
};

} // namespace foundation
