#pragma once

// The buffer that the PIM store fills with property values, in the session's heap: reused
// from item to item while a folder is read, and freed once, whichever way the read ends.

#include "platform/pim/pim.h"

namespace device {

class PropertyBuffer {
public:
    explicit PropertyBuffer(platform::HANDLE heap)
        : heap(heap)
    {
    }
    ~PropertyBuffer()
    {
        if (values)
            platform::HeapFree(heap, 0, values);
    }
    PropertyBuffer(const PropertyBuffer&) = delete;
    PropertyBuffer& operator=(const PropertyBuffer&) = delete;

    platform::HANDLE owner_heap() const { return heap; }

    platform::CEPROPVAL* values = nullptr;
    platform::ULONG size = 0;

private:
    platform::HANDLE heap;
};

} // namespace device
