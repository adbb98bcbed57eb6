#pragma once

// The device's clocks: the tick count (milliseconds, 32 bits, wrapping) and the local time,
// with the conversions between calendar fields and 100-ns counts.
//
// Tests and the device tool steer both clocks through the host settings:
//   tick_frozen_ms  the tick count always reads this value;
//   tick_offset_ms  added to the host's monotonic milliseconds (modulo 2^32), e.g. to bring the
//                   wrap near;
//   time_frozen     the local time always reads this value, "YYYY-MM-DD HH:MM:SS" with an
//                   optional ".mmm";
//   time_offset_s   seconds added to the host's local time (may be negative).
// A frozen value wins over an offset. A malformed frozen time is ignored.

#include "platform/types.h"

namespace platform {

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

DWORD GetTickCount();
void GetLocalTime(SYSTEMTIME* time);

// Years 1601 to 30827; the day of the week is ignored on the way in and filled on the way out.
// Both fail with ERROR_INVALID_PARAMETER for values out of range.
BOOL SystemTimeToFileTime(const SYSTEMTIME* time, FILETIME* file_time);
BOOL FileTimeToSystemTime(const FILETIME* file_time, SYSTEMTIME* time);

} // namespace platform
