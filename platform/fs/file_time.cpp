/*
 * Shifts a UTC file time by the offset the host's time zone has at that very instant, and fails
 * with ERROR_INVALID_PARAMETER on a null pointer or a time the host cannot convert.
 */
#include "platform/fs/file_time.h"

#include <ctime>

namespace platform {

BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_file_time)
{
    if (!file_time || !local_file_time) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    constexpr long long units_per_second = 10000000LL;
    constexpr long long epoch_difference = 11644473600LL;
    long long units = static_cast<long long>(
        (static_cast<unsigned long long>(file_time->dwHighDateTime) << 32) | file_time->dwLowDateTime);
    // File times count 100 ns units from 1601 and time_t counts seconds from 1970, hence the
    // division and then the change of epoch.
    std::time_t seconds = static_cast<std::time_t>(units / units_per_second - epoch_difference);
    std::tm local {};
    if (!localtime_r(&seconds, &local)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset is added to the full count, so the fraction of a second survives; one hour east
    // adds 3600 * 10000000 units.
    auto shifted
        = static_cast<unsigned long long>(units + static_cast<long long>(local.tm_gmtoff) * units_per_second);
    local_file_time->dwLowDateTime = static_cast<DWORD>(shifted & 0xFFFFFFFF);
    local_file_time->dwHighDateTime = static_cast<DWORD>(shifted >> 32);
    return TRUE;
}

} // namespace platform
