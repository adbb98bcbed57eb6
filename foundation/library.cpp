/*
 * Ties a module's load and release to one object, so a pointer got from entry must not be used
 * after its Library is gone.
 */
#include "foundation/library.h"

#include "foundation/paths.h"

namespace foundation {

Library::Library(const std::u16string& path)
    : handle(platform::LoadLibrary(expand_path(path).c_str()))
{
}

Library::~Library()
{
    if (handle)
        platform::FreeLibrary(handle);
}

platform::FARPROC Library::entry(const std::u16string& name) const
{
    return handle ? platform::GetProcAddress(handle, name.c_str()) : nullptr;
}

} // namespace foundation
