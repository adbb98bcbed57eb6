#pragma once

// A process-wide object that is made on first use and never destroyed. Such objects are used
// by threads that outlive main (servers, readers of the display and the hook), by senders and
// loggers that run while the process ends, and by the destructors of other static objects;
// destroying them at exit would leave those uses on a dead object, in an order nobody chooses.
// The object lives in storage of its own, so nothing of it is on the heap or ever freed.

#include <new>
#include <utility>

namespace platform {

template<typename T> class NeverDestroyed {
public:
    template<typename... Args> explicit NeverDestroyed(Args&&... args)
    {
        new (storage) T(std::forward<Args>(args)...);
    }
    ~NeverDestroyed() = default;
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage)); }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }

private:
    alignas(T) unsigned char storage[sizeof(T)];
};

} // namespace platform
