#include "platform/state/power_status.h"

#include "platform/fail_switch.h"
#include "platform/fs/host_folder.h"
#include "platform/host_settings.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace platform {

namespace {

// A missing or unreadable file gives an empty line, which the battery search treats as no match.
std::string first_line(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Anything but 0 to 100 is a percentage nobody knows, as the power manager reports it.
BYTE battery_percent(const HostBattery& host)
{
    const long long percent = host_setting_int("battery_percent", host.percent);
    return percent >= 0 && percent <= 100 ? static_cast<BYTE>(percent) : BATTERY_PERCENTAGE_UNKNOWN;
}

// 67 to 100 is high, 11 to 66 low and 0 to 10 critical. Charging is added on mains below 100, so
// 50 percent on mains gives 0x02 | 0x08 = 0x0A.
BYTE battery_flag(BYTE percent, bool on_mains)
{
    if (percent == BATTERY_PERCENTAGE_UNKNOWN)
        return BATTERY_FLAG_UNKNOWN;
    BYTE flag = percent > 66 ? BATTERY_FLAG_HIGH : percent > 10 ? BATTERY_FLAG_LOW : BATTERY_FLAG_CRITICAL;
    if (on_mains && percent < 100)
        flag |= BATTERY_FLAG_CHARGING;
    return flag;
}

} // namespace

HostBattery read_host_battery()
{
    // Read again at most once a second: a status refresh asks several times a second, and
    // walking the power-supply folder costs more than the rest of the query.
    static std::mutex lock;
    static std::chrono::steady_clock::time_point read_at;
    static HostBattery battery;
    std::lock_guard guard(lock);
    const auto now = std::chrono::steady_clock::now();
    if (read_at != std::chrono::steady_clock::time_point() && now - read_at < std::chrono::seconds(1))
        return battery;
    read_at = now;
    battery = HostBattery {};
    for (const auto& entry : host_folder_entries("/sys/class/power_supply")) {
        if (first_line(entry.path() / "type") != "Battery")
            continue;
        const std::string capacity = first_line(entry.path() / "capacity");
        if (capacity.empty() || capacity.find_first_not_of("0123456789") != std::string::npos
            || capacity.size() > 3)
            continue;
        battery.percent = std::min(100, std::stoi(capacity));
        battery.on_mains = first_line(entry.path() / "status") != "Discharging";
        break;
    }
    return battery;
}

DWORD GetSystemPowerStatusEx2(SYSTEM_POWER_STATUS_EX2* status, DWORD length, BOOL)
{
    if (!status || length == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (should_fail("GetSystemPowerStatusEx2")) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    // The host's battery is read only for what the settings leave open.
    const bool settled = host_setting("battery_percent") && host_setting("battery_ac");
    // When both settings are present, the placeholder's values serve only as fallbacks for them.
    const HostBattery host = settled ? HostBattery {} : read_host_battery();
    SYSTEM_POWER_STATUS_EX2 record;
    record.BatteryLifePercent = battery_percent(host);
    const bool on_mains = host_setting_int("battery_ac", host.on_mains ? 1 : 0) != 0;
    record.ACLineStatus = on_mains ? AC_LINE_ONLINE : AC_LINE_OFFLINE;
    record.BatteryFlag = battery_flag(record.BatteryLifePercent, on_mains);
    record.BatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    record.BatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    record.BackupBatteryFlag = BATTERY_FLAG_UNKNOWN;
    record.BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
    record.BackupBatteryLifeTime = BATTERY_LIFE_UNKNOWN;
    record.BackupBatteryFullLifeTime = BATTERY_LIFE_UNKNOWN;
    record.BatteryChemistry = record.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN
        ? BATTERY_CHEMISTRY_UNKNOWN
        : BATTERY_CHEMISTRY_LION;
    // A caller with a shorter record gets its leading bytes: a length of 4 covers the line status,
    // flag, percentage and first reserved byte. A longer one gets 56 bytes and the rest of its
    // buffer is left alone.
    const DWORD filled = std::min<DWORD>(length, sizeof record);
    std::memcpy(status, &record, filled);
    return filled;
}

} // namespace platform
