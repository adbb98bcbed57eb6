#pragma once

// Reference-counted byte storage with copy-on-write views. Copies share the storage; the first
// write through a shared view gives that view a private copy.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace foundation {

class SharedBuffer {
public:
    // An empty view on a storage of its own.
    SharedBuffer();
    static SharedBuffer with_size(std::size_t n);
    static SharedBuffer from_bytes(std::size_t n, const void* source);

    SharedBuffer(const SharedBuffer& other);
    SharedBuffer& operator=(const SharedBuffer& other);
    ~SharedBuffer();

    void assign(const SharedBuffer& other);

    const std::uint8_t* data() const { return storage->bytes.get() + offset; }
    std::size_t size() const { return length; }
    // The bytes of this view, made private first when another view shares them.
    std::uint8_t* writable_data();
    bool is_shared() const;

private:
    // The count is intrusive so that every view of one storage sees the same counter; it is
    // changed only atomically because buffers are shared between threads.
    struct Storage {
        std::atomic<std::uint32_t> references = 1;
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t capacity = 0;
    };

    explicit SharedBuffer(std::size_t n);
    static Storage* make_storage(std::size_t n);
    static void release(Storage* storage);

    Storage* storage = nullptr;
    std::size_t offset = 0;
    std::size_t length = 0;
};

} // namespace foundation
