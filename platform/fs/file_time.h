#pragma once

// Conversion of file times (UTC) to the local time of the device.

#include "platform/types.h"

namespace platform {

// The device's local time is the host's time zone, with its daylight saving at that instant.
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_file_time);

} // namespace platform
