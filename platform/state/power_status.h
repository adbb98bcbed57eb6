#pragma once

// The battery as the power manager reports it. The state comes from the host settings of the
// root, so that the device tool and tests can change it while programs run:
//   battery_percent  0 to 100, or 255 when unknown (by default the host's first battery under
//                    /sys/class/power_supply, unknown without one)
//   battery_ac       1 on mains power, 0 on battery (by default 1 without a host battery,
//                    otherwise whether the host's battery is not discharging)
// The query fails while the failure switch "GetSystemPowerStatusEx2" is on.

#include "platform/types.h"

namespace platform {

inline constexpr BYTE AC_LINE_OFFLINE = 0x00;
inline constexpr BYTE AC_LINE_ONLINE = 0x01;
inline constexpr BYTE AC_LINE_UNKNOWN = 0xFF;

inline constexpr BYTE BATTERY_FLAG_HIGH = 0x01;
inline constexpr BYTE BATTERY_FLAG_LOW = 0x02;
inline constexpr BYTE BATTERY_FLAG_CRITICAL = 0x04;
inline constexpr BYTE BATTERY_FLAG_CHARGING = 0x08;
inline constexpr BYTE BATTERY_FLAG_NO_BATTERY = 0x80;
inline constexpr BYTE BATTERY_FLAG_UNKNOWN = 0xFF;

inline constexpr BYTE BATTERY_PERCENTAGE_UNKNOWN = 0xFF;
inline constexpr DWORD BATTERY_LIFE_UNKNOWN = 0xFFFFFFFF;

inline constexpr BYTE BATTERY_CHEMISTRY_LION = 0x05;
inline constexpr BYTE BATTERY_CHEMISTRY_UNKNOWN = 0xFF;

struct SYSTEM_POWER_STATUS_EX2 {
    BYTE ACLineStatus = 0;
    BYTE BatteryFlag = 0;
    BYTE BatteryLifePercent = 0;
    BYTE Reserved1 = 0;
    DWORD BatteryLifeTime = 0;
    DWORD BatteryFullLifeTime = 0;
    BYTE Reserved2 = 0;
    BYTE BackupBatteryFlag = 0;
    BYTE BackupBatteryLifePercent = 0;
    BYTE Reserved3 = 0;
    DWORD BackupBatteryLifeTime = 0;
    DWORD BackupBatteryFullLifeTime = 0;
    DWORD BatteryVoltage = 0;
    DWORD BatteryCurrent = 0;
    DWORD BatteryAverageCurrent = 0;
    DWORD BatteryAverageInterval = 0;
    DWORD BatterymAHourConsumed = 0;
    DWORD BatteryTemperature = 0;
    DWORD BackupBatteryVoltage = 0;
    BYTE BatteryChemistry = 0;
};
static_assert(sizeof(SYSTEM_POWER_STATUS_EX2) == 56);

// Fills at most `length` bytes of the record and returns how many it filled; 0 with
// ERROR_INVALID_PARAMETER for a null record or a length of 0, or with ERROR_GEN_FAILURE while
// the failure switch is on. The update flag is accepted and has no effect: the state is
// always current.
DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, DWORD length, BOOL update);

// What the host machine's battery says, for the defaults: the percentage (-1 without a
// battery) and whether it is charging or full. Read again at most once a second.
struct HostBattery {
    int percent = -1;
    bool on_mains = true;
};
HostBattery read_host_battery();

} // namespace platform
