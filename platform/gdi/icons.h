#pragma once

// Icons: handles over the host's RGB565 images with a mask (platform/gdi/icon_image.h). The
// program's own module holds the resources 116 (the application's icon) and 130 (the default
// icon); the simulated "outres" module holds 10000 (contacts), 10001 (tasks) and 10002
// (calendar). Every call that gives an icon gives a new handle that the caller destroys; the
// picture behind it is decoded once and shared.

#include "platform/fs/find_file.h"
#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class IconImage;

using DWORD_PTR = std::uintptr_t;

inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr DWORD ERROR_INVALID_ICON_HANDLE = 1402;

// A resource named by its number.
inline LPCWSTR MAKEINTRESOURCE(WORD id)
{
    return reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(id));
}

// The icon at the system's large-icon size (SM_CXICON by SM_CYICON); null with
// ERROR_RESOURCE_NAME_NOT_FOUND for a resource the module does not hold (names that are not
// numbers included), ERROR_INVALID_HANDLE for a module that is not one.
HICON LoadIcon(HINSTANCE module, LPCWSTR name);

inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr UINT LR_DEFAULTSIZE = 0x0040;

// Icons only (other types fail with ERROR_INVALID_PARAMETER). A width or height of 0 is the
// resource's own, or the system's large-icon size with LR_DEFAULTSIZE; a negative one fails.
HICON LoadImage(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags);

// Fails with ERROR_INVALID_ICON_HANDLE for a handle that is not open (destroyed twice).
BOOL DestroyIcon(HICON icon);

inline constexpr UINT DI_MASK = 0x0001;
inline constexpr UINT DI_IMAGE = 0x0002;
inline constexpr UINT DI_NORMAL = 0x0003;
inline constexpr UINT DI_DEFAULTSIZE = 0x0008;

// Draws into the context's pixels (the screen's for the screen's context), clipped to them. A
// width or height of 0 is the icon's own, or with DI_DEFAULTSIZE the system's large-icon size;
// other sizes are scaled to. DI_NORMAL changes exactly the pixels the icon covers; DI_IMAGE
// alone copies the whole picture, uncovered pixels black; DI_MASK alone blackens the covered
// pixels. The step and the brush are ignored.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH brush, UINT flags);

struct SHFILEINFO {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    WCHAR szDisplayName[MAX_PATH] = {};
    WCHAR szTypeName[80] = {};
};

inline constexpr UINT SHGFI_LARGEICON = 0x0000;
inline constexpr UINT SHGFI_SMALLICON = 0x0001;
inline constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x0010;
inline constexpr UINT SHGFI_ICON = 0x0100;
inline constexpr UINT SHGFI_DISPLAYNAME = 0x0200;
inline constexpr UINT SHGFI_ATTRIBUTES = 0x0800;
inline constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

// The icon of a file by its type: a folder, the program's own icon for the system's
// programs, the described icon of a stand-in program, a shortcut's target's icon, otherwise
// by extension. SHGFI_ICON gives a new handle in hIcon, large (SM_CXICON) or small
// (SM_CXSMICON); SHGFI_SYSICONINDEX the image's index in the system's list in iIcon and a
// non-zero result. The file must exist unless SHGFI_USEFILEATTRIBUTES takes the type from
// the attributes and the name. Returns 0 on failure: a null path or record, a record size
// below the record's, a file that does not exist (ERROR_FILE_NOT_FOUND).
DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD attributes, SHFILEINFO* info, UINT info_size, UINT flags);

// A new handle on the named icon image of the installed data ("settings") at the size asked;
// null when there is no such image or the size is out of range.
HICON open_image_icon(const std::string& name, int width, int height);

// The picture behind an open icon handle, null for any other (tests compare pictures by it).
std::shared_ptr<const IconImage> icon_image_of(HICON icon);
// How many icon handles the process holds open: leaks show here.
int open_icon_count();

} // namespace platform
