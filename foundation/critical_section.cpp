/*
 * Wraps the Win32 critical section and interlocked calls; the section sits on the heap so that its
 * address stays fixed between initialization and deletion, and a thread that already holds it may
 * enter again if it leaves as often.
 */
#include "foundation/critical_section.h"

namespace foundation {

CriticalSection::CriticalSection()
    : section(std::make_unique<platform::CRITICAL_SECTION>())
{
    platform::InitializeCriticalSection(section.get());
}

CriticalSection::~CriticalSection()
{
    platform::DeleteCriticalSection(section.get());
}

void CriticalSection::enter()
{
    platform::EnterCriticalSection(section.get());
}

void CriticalSection::leave()
{
    platform::LeaveCriticalSection(section.get());
}

std::int32_t atomic_increment(std::int32_t* value)
{
    return platform::InterlockedIncrement(value);
}

std::int32_t atomic_decrement(std::int32_t* value)
{
    return platform::InterlockedDecrement(value);
}

} // namespace foundation
