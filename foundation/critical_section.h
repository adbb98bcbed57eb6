#pragma once

// A critical section on the heap, its scoped lock, and the interlocked counters.

#include "platform/sync/critical_section.h"

#include <cstdint>
#include <memory>

namespace foundation {

class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter();
    void leave();

private:
    std::unique_ptr<platform::CRITICAL_SECTION> section;
};

// Holds a critical section for a scope, also when an exception passes.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section)
        : section(section)
    {
        section.enter();
    }
    ~CriticalSectionLock() { section.leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& section;
};

// The new value.
std::int32_t atomic_increment(std::int32_t* value);
std::int32_t atomic_decrement(std::int32_t* value);

} // namespace foundation
