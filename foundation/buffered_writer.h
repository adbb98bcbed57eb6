#pragma once

// Collects bytes in a fixed-size buffer and passes them to another Writer a buffer at a time.
// It must be flushed or destroyed before its target; destruction writes the last partial
// buffer.

#include "foundation/shared_buffer.h"
#include "foundation/stream.h"

namespace foundation {

class BufferedWriter final : public Writer {
public:
    BufferedWriter(Writer& target, std::size_t capacity);
    ~BufferedWriter() override;
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // n on success; 0 when the target took less than a full buffer (those bytes are lost).
    std::size_t write(const void* source, std::size_t n) override;
    bool is_open() const override { return target.is_open(); }
    // Passes the buffered bytes on. False when the target refused any bytes since this writer
    // was made, so a caller learns of a cache file that did not reach the disk whole.
    bool flush();

private:
    bool pass_on(std::size_t n);

    Writer& target;
    SharedBuffer buffer;
    std::uint8_t* data = nullptr;
    std::size_t fill = 0;
    bool failed = false;
};

} // namespace foundation
