#pragma once

// Sizes of the volumes that hold the device's paths.

#include "platform/types.h"

namespace platform {

struct ULARGE_INTEGER {
    unsigned long long QuadPart = 0;
};

// A path on a storage card reports the card's size from the host settings, less what its
// folder holds; any other path reports the host volume of the root. Each out pointer may be
// null. A missing path fails with ERROR_PATH_NOT_FOUND.
BOOL GetDiskFreeSpaceEx(
    LPCWSTR path, ULARGE_INTEGER* free_to_caller, ULARGE_INTEGER* total, ULARGE_INTEGER* total_free);

} // namespace platform
