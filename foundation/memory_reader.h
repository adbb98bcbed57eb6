#pragma once

// A Reader over the bytes of a SharedBuffer; it never reads beyond its view.

#include "foundation/shared_buffer.h"
#include "foundation/stream.h"

#include <cstdint>

namespace foundation {

class MemoryReader final : public Reader {
public:
    explicit MemoryReader(const SharedBuffer& buffer);

    std::size_t read(void* destination, std::size_t n) override;
    std::size_t skip(std::size_t n) override;
    bool is_open() const override { return true; }
    std::size_t size() const override { return buffer.size(); }
    bool seek(std::int64_t position) override;
    std::size_t tell() const override { return position; }

private:
    std::size_t left() const { return buffer.size() - position; }

    SharedBuffer buffer;
    std::uint32_t position = 0;
};

} // namespace foundation
