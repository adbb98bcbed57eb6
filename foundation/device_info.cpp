#include "foundation/device_info.h"

#include "foundation/display_metrics.h"
#include "foundation/find_files.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "platform/fs/volumes.h"
#include "platform/state/system_info.h"

#include <array>

namespace foundation {

using namespace platform;

namespace {

void put_number(std::u16string& text, const char* label, long long value)
{
    append_narrow_text(text, label);
    append_narrow_text(text, std::to_string(value).c_str());
}

int megabytes(unsigned long long bytes)
{
    return static_cast<int>(static_cast<double>(bytes) * (1.0 / 1024) * (1.0 / 1024));
}

void put_storage_cards(std::u16string& text)
{
    DriveCollector cards;
    find_drives(cards);
    for (std::size_t i = 0; i < cards.drives.size(); ++i) {
        ULARGE_INTEGER free_to_caller, total, total_free;
        if (!GetDiskFreeSpaceEx(expand_path(cards.drives[i]).c_str(), &free_to_caller, &total, &total_free))
            continue;
        std::string card = "&card" + std::to_string(i);
        append_narrow_text(text, (card + "=").c_str());
        append_string(text, cards.drives[i]);
        put_number(text, (card + "total=").c_str(), megabytes(total.QuadPart));
        put_number(text, (card + "free=").c_str(), megabytes(free_to_caller.QuadPart));
    }
}

} // namespace

std::u16string oem_name()
{
    std::array<char16_t, 1024> buffer {};
    if (!SystemParametersInfo(SPI_GETOEMINFO, 1024, buffer.data(), 0))
        return {};
    return buffer.data();
}

std::u16string device_info_query()
{
    std::u16string text = u"v=1";
    OSVERSIONINFO version;
    GetVersionEx(&version);
    put_number(text, "&OSmajor=", version.dwMajorVersion);
    put_number(text, "&OSminor=", version.dwMinorVersion);
    put_number(text, "&OSbuild=", version.dwBuildNumber);
    put_number(text, "&OSplatform=", version.dwPlatformId);
    append_narrow_text(text, "&OSname=");
    append_text(text, version.szCSDVersion);

    MEMORYSTATUS memory;
    GlobalMemoryStatus(&memory);
    put_number(text, "&RAMtotal=", memory.dwTotalPhys >> 20);
    put_number(text, "&RAMfree=", memory.dwAvailPhys >> 20);

    DisplayMetrics metrics = get_display_metrics();
    put_number(text, "&sx=", metrics.width);
    put_number(text, "&sy=", metrics.height);
    put_number(text, "&dpi=", metrics.dpi);

    put_storage_cards(text);

    append_narrow_text(text, "&OEM=");
    append_string(text, oem_name());
    std::array<char16_t, 1024> buffer {};
    if (SystemParametersInfo(SPI_GETPLATFORMTYPE, 1024, buffer.data(), 0)) {
        append_narrow_text(text, "&PFtype=");
        append_text(text, buffer.data());
    }
    return text;
}

} // namespace foundation
