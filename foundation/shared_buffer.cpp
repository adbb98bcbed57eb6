/*
 * Keeps byte storage alive by counting the views on it. Copying or assigning a view adds a
 * reference, and destroying or reassigning one drops a reference, the last drop deleting the
 * storage. writable_data gives a sharing view its own copy before handing out a pointer.
 */
#include "foundation/shared_buffer.h"

#include <cstring>

namespace foundation {

SharedBuffer::Storage* SharedBuffer::make_storage(std::size_t n)
{
    auto* made = new Storage;
    // New bytes are zeroed, so a buffer never shows stale heap contents.
    made->bytes = std::make_unique<std::uint8_t[]>(n);
    made->capacity = n;
    return made;
}

void SharedBuffer::release(Storage* storage)
{
    // fetch_sub returns the count before the subtraction, so 1 means the last view has just let
    // go.
    if (storage->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete storage;
}

SharedBuffer::SharedBuffer()
    : SharedBuffer(std::size_t {0})
{
}

SharedBuffer::SharedBuffer(std::size_t n)
    : storage(make_storage(n))
    , length(n)
{
}

SharedBuffer SharedBuffer::with_size(std::size_t n)
{
    return SharedBuffer(n);
}

SharedBuffer SharedBuffer::from_bytes(std::size_t n, const void* source)
{
    SharedBuffer buffer(n);
    if (n != 0)
        std::memcpy(buffer.storage->bytes.get(), source, n);
    return buffer;
}

SharedBuffer::SharedBuffer(const SharedBuffer& other)
    : storage(other.storage)
    , offset(other.offset)
    , length(other.length)
{
    // Relaxed order is enough because `other` holds a reference that keeps the storage alive
    // meanwhile.
    storage->references.fetch_add(1, std::memory_order_relaxed);
}

SharedBuffer& SharedBuffer::operator=(const SharedBuffer& other)
{
    assign(other);
    return *this;
}

SharedBuffer::~SharedBuffer()
{
    release(storage);
}

// The other storage is taken before ours is let go, so assigning a buffer to itself is safe.
void SharedBuffer::assign(const SharedBuffer& other)
{
    other.storage->references.fetch_add(1, std::memory_order_relaxed);
    release(storage);
    storage = other.storage;
    offset = other.offset;
    length = other.length;
}

bool SharedBuffer::is_shared() const
{
    return storage->references.load(std::memory_order_acquire) != 1;
}

std::uint8_t* SharedBuffer::writable_data()
{
    if (is_shared()) {
        // Only the viewed bytes are copied, so the new storage begins at the view's first byte and
        // the offset becomes 0.
        Storage* own = make_storage(length);
        if (length != 0)
            std::memcpy(own->bytes.get(), data(), length);
        release(storage);
        storage = own;
        offset = 0;
    }
    return storage->bytes.get() + offset;
}

} // namespace foundation
