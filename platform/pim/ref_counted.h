#pragma once

// The reference count behind the object model's Release: an object starts with one reference,
// held by whoever made it, and deletes itself when the last one goes.

#include "platform/types.h"

namespace platform {

class RefCounted {
public:
    ULONG add_ref() { return ++references; }
    ULONG release()
    {
        ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

private:
    ULONG references = 1;
};

} // namespace platform
