#pragma once

// What the device reports about a host file: attributes, times and error codes.

#include "platform/types.h"

#include <filesystem>
#include <optional>

namespace platform {

struct HostFileStat {
    DWORD attributes = 0;
    unsigned long long size = 0;
    FILETIME creation;
    FILETIME last_access;
    FILETIME last_write;
};

// Fills the fields that the find record and the attribute record share.
template<typename Record> void fill_file_record(Record& record, const HostFileStat& info)
{
    record.dwFileAttributes = info.attributes;
    record.ftCreationTime = info.creation;
    record.ftLastAccessTime = info.last_access;
    record.ftLastWriteTime = info.last_write;
    record.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    record.nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFF);
}

// Follows a final link (the mapper has checked that it stays in the root).
std::optional<HostFileStat> host_file_stat(const std::filesystem::path& path);

// The device error code for a failed host call's errno.
DWORD error_from_errno(int error);

} // namespace platform
