/*
 * Asks the shell for a path's icon through one shared query; the large and small variants differ
 * only in the size flag.
 */
#include "device/file_icon.h"

#include "platform/gdi/icons.h"

namespace device {

namespace {

platform::HICON shell_icon(const std::u16string& path, platform::UINT size)
{
    platform::SHFILEINFO info;
    // SHGFI_ICON yields an icon handle that the receiver must destroy.
    platform::SHGetFileInfo(
        path.c_str(), 0, &info, sizeof(info), platform::SHGFI_SYSICONINDEX | platform::SHGFI_ICON | size);
    return info.hIcon;
}

} // namespace

platform::HICON get_file_icon(const std::u16string& path)
{
    return shell_icon(path, platform::SHGFI_LARGEICON);
}

platform::HICON get_small_file_icon(const std::u16string& path)
{
    return shell_icon(path, platform::SHGFI_SMALLICON);
}

} // namespace device
