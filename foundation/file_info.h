#pragma once

// A snapshot of one path: whether it exists, what it is, its size and times.

#include "foundation/date_time.h"

#include <cstdint>
#include <string>

namespace foundation {

class FileInfo {
public:
    explicit FileInfo(const std::u16string& path);

    bool exists() const { return attributes != 0xFFFFFFFFu; }

    std::u16string path;
    // -1 (all bits) when the path does not exist.
    std::uint32_t attributes = 0xFFFFFFFFu;
    std::uint32_t last_error = 0;
    std::uint64_t size = 0;
    DateTime creation_time;
    DateTime last_write_time;
};

} // namespace foundation
