#pragma once

// One table for every kernel object handle of the process. CloseHandle works on any of them,
// and an object stays alive while a caller still uses it after another thread closed it.

#include "platform/types.h"

#include <memory>

namespace platform {

class KernelObject {
public:
    virtual ~KernelObject() = default;

    // A descriptor that becomes readable when the object is signalled, or -1 when the object
    // cannot be waited on. The wait functions poll it.
    virtual int wait_fd() const { return -1; }
};

HANDLE make_handle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null when the handle is not open.
std::shared_ptr<KernelObject> handle_object(HANDLE handle);

template<typename T> std::shared_ptr<T> handle_object_as(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(handle_object(handle));
}

// Fails with ERROR_INVALID_HANDLE for a handle that is not open.
BOOL CloseHandle(HANDLE handle);

} // namespace platform
