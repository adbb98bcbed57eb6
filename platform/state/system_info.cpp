#include "platform/state/system_info.h"

#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/utf16.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

namespace platform {

namespace {

// MemTotal and MemAvailable of the host, in kB; 0 where it does not tell.
std::pair<long long, long long> read_host_memory_kb()
{
    std::ifstream in("/proc/meminfo");
    std::string line;
    long long total = 0, available = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        long long value = 0;
        fields >> key >> value;
        if (key == "MemTotal:")
            total = value;
        else if (key == "MemAvailable:")
            available = value;
    }
    return {total, available};
}

// The host's figures, read again at most once a second: the kernel builds the whole of
// /proc/meminfo for every read, which costs more than the rest of a status refresh together.
std::pair<long long, long long> host_memory_kb()
{
    static std::mutex lock;
    static std::chrono::steady_clock::time_point read_at;
    static std::pair<long long, long long> figures;
    std::lock_guard guard(lock);
    const auto now = std::chrono::steady_clock::now();
    if (read_at == std::chrono::steady_clock::time_point() || now - read_at >= std::chrono::seconds(1)) {
        figures = read_host_memory_kb();
        read_at = now;
    }
    return figures;
}

constexpr long long fallback_memory_kb = 64 * 1024;

// A phone's memory fits its 32-bit fields; a larger host is shown scaled down as a whole, so that
// the share in use stays the host's (clamped field by field, a large host showed nothing in use).
std::pair<DWORD, DWORD> phone_sized_bytes(long long total_kb, long long free_kb)
{
    constexpr double most = 0xFFFFFFFFu;
    const double total = static_cast<double>(total_kb) * 1024.0;
    const double free = static_cast<double>(free_kb) * 1024.0;
    if (total <= most)
        return {static_cast<DWORD>(total), static_cast<DWORD>(free)};
    return {0xFFFFFFFFu, static_cast<DWORD>(std::min(free * (most / total), most))};
}

bool copy_setting(const std::string& text, UINT size, void* buffer)
{
    if (!buffer || size < sizeof(WCHAR)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::u16string wide = utf8_to_utf16(text);
    std::size_t room = size / sizeof(WCHAR) - 1;
    std::size_t length = std::min(room, wide.size());
    auto* out = static_cast<WCHAR*>(buffer);
    std::copy_n(wide.data(), length, out);
    out[length] = 0;
    return true;
}

} // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status)
{
    if (!status || should_fail("GlobalMemoryStatus"))
        return;
    const bool settled = host_setting("memory_total_kb") && host_setting("memory_free_kb");
    const auto [host_total, host_free] = settled ? std::pair<long long, long long>() : host_memory_kb();
    long long total = host_setting_int("memory_total_kb", host_total);
    // A phone always has memory: a host that does not tell, or a setting of 0, gets the
    // memory of a small phone rather than a total that readers would divide by.
    if (total <= 0)
        total = fallback_memory_kb;
    long long free = std::clamp(host_setting_int("memory_free_kb", host_free), 0LL, total);
    *status = MEMORYSTATUS {};
    std::tie(status->dwTotalPhys, status->dwAvailPhys) = phone_sized_bytes(total, free);
    status->dwMemoryLoad = total > 0 ? static_cast<DWORD>(100 - free * 100 / total) : 0;
    status->dwTotalVirtual = 32u * 1024 * 1024; // the slot of a CE process
    status->dwAvailVirtual = status->dwTotalVirtual / 2;
}

BOOL GetVersionEx(OSVERSIONINFO* info)
{
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->dwMajorVersion = static_cast<DWORD>(host_setting_int("os_major", 5));
    info->dwMinorVersion = static_cast<DWORD>(host_setting_int("os_minor", 2));
    info->dwBuildNumber = static_cast<DWORD>(host_setting_int("os_build", 1235));
    info->dwPlatformId = static_cast<DWORD>(host_setting_int("os_platform", VER_PLATFORM_WIN32_CE));
    copy_setting(host_setting_or("os_service", ""), sizeof info->szCSDVersion, info->szCSDVersion);
    return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT size, void* buffer, UINT)
{
    switch (action) {
    case SPI_GETOEMINFO:
        return copy_setting(host_setting_or("oem_name", "Corvane Host Phone"), size, buffer);
    case SPI_GETPLATFORMTYPE:
        if (should_fail("SPI_GETPLATFORMTYPE")) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        return copy_setting(host_setting_or("platform_type", "PocketPC"), size, buffer);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

} // namespace platform
