#pragma once

// The guard of a class of which one instance may exist at a time: a second one ends the
// program.

#include "foundation/log.h"

namespace gui {

template<typename T> class Singleton {
protected:
    Singleton()
    {
        if (exists)
            foundation::gluck("Singleton::Singleton()", "Singleton is already instantiated");
        exists = true;
    }
    ~Singleton() { exists = false; }

public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static inline bool exists = false;
};

} // namespace gui
