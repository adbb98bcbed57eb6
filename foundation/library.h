#pragma once

// A loaded module, freed with its holder.

#include "platform/process/modules.h"

#include <string>

namespace foundation {

class Library {
public:
    // Loads the expanded path; holds null when the load failed.
    explicit Library(const std::u16string& path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    platform::HMODULE module() const { return handle; }
    // Null when no module is held or it has no such entry.
    platform::FARPROC entry(const std::u16string& name) const;

private:
    platform::HMODULE handle = nullptr;
};

} // namespace foundation
