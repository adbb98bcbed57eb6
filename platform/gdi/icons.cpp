/*
 * Implements the icon calls of the Windows API over shared pictures. The loading calls and
 * SHGetFileInfo first settle on an image name, from a resource number or from a path, then fetch
 * the picture and open a handle for it. A handle is a number in one locked table, which DrawIconEx
 * looks up to find the picture to scale and draw, and which DestroyIcon removes. Failing API calls
 * set the last error, while the helpers pass on null.
 */
#include "platform/gdi/icons.h"

#include "platform/fs/files.h"
#include "platform/fs/path_mapper.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/icon_image.h"
#include "platform/gdi/screen_dc.h"
#include "platform/never_destroyed.h"
#include "platform/process/launch_target.h"
#include "platform/process/modules.h"
#include "platform/process/standin_description.h"
#include "platform/state/system_metrics.h"
#include "platform/utf16.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// One lock covers the handles, the next value and the image names, so hold it for any use of them.
struct IconTable {
    std::mutex lock;
    // Handle values are never reused, so that a destroyed handle never names a newer icon.
    std::uintptr_t next = 0x10000;
    // Each handle shares ownership of its picture, and several handles may show the same one.
    std::unordered_map<std::uintptr_t, std::shared_ptr<const IconImage>> icons;
    // The system's image list: a stable index for each image name.
    std::vector<std::string> image_names;
};

IconTable& table()
{
    static NeverDestroyed<IconTable> instance;
    return *instance;
}

// Takes the result of shared_icon_image as it is: a null picture gives a null handle and no table
// entry. The last error is left to the caller. The picture is fetched before this lock is taken,
// so the table's lock and the picture cache's are not held together.
HICON open_icon(std::shared_ptr<const IconImage> image)
{
    if (!image)
        return nullptr;
    auto& t = table();
    std::lock_guard guard(t.lock);
    const std::uintptr_t value = t.next++;
    t.icons.emplace(value, std::move(image));
    return reinterpret_cast<HICON>(value);
}

// Names are only appended, which keeps an index valid once given out: "folder" asked first gets 0,
// "text" then gets 1, and "folder" again gets 0.
int system_image_index(const std::string& name)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto found = std::find(t.image_names.begin(), t.image_names.end(), name);
    if (found != t.image_names.end())
        return static_cast<int>(found - t.image_names.begin());
    t.image_names.push_back(name);
    return static_cast<int>(t.image_names.size() - 1);
}

// The same number means different things by module: 116 is "application" in the program and
// nothing in a simulated module. Null means that the module has no such icon.
const char* resource_image(HINSTANCE module, WORD id)
{
    switch (module_kind(module)) {
    case ModuleKind::program:
        return id == 116 ? "application" : id == 130 ? "default" : nullptr;
    case ModuleKind::simulated:
        if (simulated_module_name(module) != u"outres")
            return nullptr;
        return id == 10000 ? "contacts" : id == 10001 ? "tasks" : id == 10002 ? "calendar" : nullptr;
    case ModuleKind::none:
        break;
    }
    return nullptr;
}

// By the Windows convention a resource number travels in the pointer itself, so values up to
// 0xFFFF must not be read as strings.
bool is_resource_number(LPCWSTR name)
{
    return reinterpret_cast<std::uintptr_t>(name) <= 0xFFFF;
}

HICON load_resource_icon(HINSTANCE module, LPCWSTR name, int width, int height)
{
    if (module_kind(module) == ModuleKind::none) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const char* image = is_resource_number(name)
        ? resource_image(module, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)))
        : nullptr;
    // A null icon here covers several cases under one error: a string name, an unknown number, a
    // picture that can't be read and a size out of range.
    HICON icon = image ? open_icon(shared_icon_image(image, width, height)) : nullptr;
    if (!icon)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return icon;
}

// A dot before the last separator belongs to a folder, so "\a.b\readme" has no extension. The
// result is folded to match the lower-case keys and comparisons it is used with.
std::u16string extension_of(std::u16string_view path)
{
    const auto dot = path.find_last_of(u'.');
    const auto separator = path.find_last_of(u"\\/");
    if (dot == std::u16string_view::npos || (separator != std::u16string_view::npos && dot < separator))
        return {};
    return fold_case(path.substr(dot + 1));
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string read_all(const std::filesystem::path& host)
{
    std::ifstream file(host, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Compares the whole path, and needs no file behind it: SHGetFileInfo accepts these paths even
// when their attributes can't be read.
bool is_system_program(std::u16string_view path)
{
    const std::u16string folded = fold_case(path);
    return folded == u"\\program files\\corvane\\corvane.exe"
        || folded == u"\\program files\\corvane\\wakeward.exe";
}

// The extension must already be folded. An unknown or empty one gives "document".
std::string image_for_extension(const std::u16string& extension)
{
    static const std::map<std::u16string, std::string> images {{u"txt", "text"}, {u"log", "text"},
        {u"ini", "text"}, {u"bmp", "picture"}, {u"jpg", "picture"}, {u"jpeg", "picture"}, {u"png", "picture"},
        {u"gif", "picture"}, {u"wav", "sound"}, {u"mp3", "sound"}, {u"wma", "sound"}, {u"mid", "sound"},
        {u"htm", "web"}, {u"html", "web"}, {u"cpl", "settings"}, {u"exe", "program"}};
    auto found = images.find(extension);
    return found != images.end() ? found->second : "document";
}

// Shortcuts show their target's icon; a shortcut to a shortcut stops there.
std::string image_of_file(std::u16string_view path, DWORD attributes, bool look_inside, int depth = 0)
{
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "folder";
    if (is_system_program(path))
        return "application";
    const std::u16string extension = extension_of(path);
    // When the caller supplies the attributes the path need not exist, so only its text is used.
    if (!look_inside)
        return image_for_extension(extension);
    auto mapped = map_ce_path(path);
    if (!mapped || !mapped->exists)
        return image_for_extension(extension);
    if (extension == u"exe") {
        auto standin = read_standin_description(mapped->host);
        // The described icon is taken only if its picture loads; otherwise the program falls back
        // to the picture for "exe".
        if (standin && has_icon_image(standin->icon))
            return standin->icon;
    } else if (extension == u"lnk" && depth == 0) {
        // The target's own attributes go along, so a shortcut to a folder shows "folder". At depth
        // 1 another shortcut is not opened and ends as "document", which also stops shortcuts that
        // point at each other.
        auto shortcut = read_shortcut(read_all(mapped->host));
        if (shortcut && !shortcut->target.empty())
            return image_of_file(
                shortcut->target, GetFileAttributes(shortcut->target.c_str()), true, depth + 1);
    }
    return image_for_extension(extension);
}

// The capacity counts the closing zero and must be at least 1, as capacity - 1 is unsigned. Longer
// text is cut: a capacity of 260 keeps 259 units.
void copy_text(WCHAR* to, std::size_t capacity, std::u16string_view text)
{
    const std::size_t count = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), count, to);
    to[count] = 0;
}

struct Placement {
    int x = 0;
    int y = 0;
    UINT flags = DI_NORMAL;
};

void draw(Surface& surface, const IconImage& image, const Placement& at)
{
    // The bounds are in the picture's coordinates. At x = -5 drawing starts with picture column 5
    // on surface column 0; at x = 220 on a surface 240 wide it stops before column 20. A picture
    // wholly outside leaves an empty range.
    const int left = std::max(0, -at.x);
    const int top = std::max(0, -at.y);
    const int right = std::min(image.width(), surface.width() - at.x);
    const int bottom = std::min(image.height(), surface.height() - at.y);
    const bool colours = at.flags & DI_IMAGE;
    const bool masked = at.flags & DI_MASK;
    for (int y = top; y < bottom; ++y) {
        std::uint16_t* row = surface.row(at.y + y) + at.x;
        for (int x = left; x < right; ++x) {
            const bool covered = image.covers(x, y);
            // Both flags together leave uncovered pixels as they were. The image alone fills the
            // whole rectangle, with 0 where nothing is covered, and the mask alone writes 0 at the
            // covered pixels.
            if (colours && masked) {
                if (covered)
                    row[x] = image.pixel(x, y);
            } else if (colours) {
                row[x] = covered ? image.pixel(x, y) : 0;
            } else if (covered) {
                row[x] = 0;
            }
        }
    }
}

} // namespace

HICON LoadIcon(HINSTANCE module, LPCWSTR name)
{
    return load_resource_icon(module, name, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

HICON LoadImage(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags)
{
    if (type != IMAGE_ICON || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Without this flag 0 by 0 goes through unchanged and asks for the picture's own size.
    if (flags & LR_DEFAULTSIZE) {
        if (width == 0)
            width = GetSystemMetrics(SM_CXICON);
        if (height == 0)
            height = GetSystemMetrics(SM_CYICON);
    }
    // One side given alone keeps the picture square.
    if (width == 0 && height != 0)
        width = height;
    // So 48 by 0 loads as 48 by 48; a single zero side would be refused by shared_icon_image.
    if (height == 0 && width != 0)
        height = width;
    return load_resource_icon(module, name, width, height);
}

// Drops only the table's share of the picture. As values are not reused, destroying a handle twice
// fails the second time and can't hit another icon.
BOOL DestroyIcon(HICON icon)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    if (t.icons.erase(reinterpret_cast<std::uintptr_t>(icon)) == 0) {
        SetLastError(ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags)
{
    // The shared pointer keeps the picture alive through the drawing, even if the handle is
    // destroyed meanwhile.
    auto image = icon_image_of(icon);
    auto context = find_device_context(dc);
    if (!image || !context) {
        SetLastError(image ? ERROR_INVALID_HANDLE : ERROR_INVALID_ICON_HANDLE);
        return FALSE;
    }
    // DI_NORMAL is DI_IMAGE and DI_MASK together, so either one is enough to pass.
    if (!(flags & DI_NORMAL) || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool system_size = flags & DI_DEFAULTSIZE;
    if (width == 0)
        width = system_size ? GetSystemMetrics(SM_CXICON) : image->width();
    if (height == 0)
        height = system_size ? GetSystemMetrics(SM_CYICON) : image->height();
    // Checked here because scaled has no limit of its own.
    if (width > max_icon_side || height > max_icon_side) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // This copy lives for one call and does not enter the picture cache.
    if (width != image->width() || height != image->height())
        image = image->scaled(width, height);
    const Placement at {x, y, flags & DI_NORMAL};
    // Screen contexts draw inside change_screen, others straight onto their target. A context with
    // no target draws nothing but still succeeds.
    if (context->kind == DcKind::screen)
        change_screen([&](Surface& screen) { draw(screen, *image, at); });
    else if (context->target)
        draw(*context->target, *image, at);
    context->drawn = true;
    return TRUE;
}

DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD attributes, SHFILEINFO* info, UINT info_size, UINT flags)
{
    if (!path || !info || info_size < sizeof(SHFILEINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // An empty path names no file: without this it would be the root folder.
    if (!*path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    const bool from_attributes = flags & SHGFI_USEFILEATTRIBUTES;
    if (!from_attributes) {
        attributes = GetFileAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES && !is_system_program(path)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
    }
    // Contents are looked into only when the attributes came from the file itself.
    const std::string image = image_of_file(path, attributes, !from_attributes);
    if (flags & SHGFI_ATTRIBUTES)
        info->dwAttributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
    if (flags & SHGFI_DISPLAYNAME) {
        const std::u16string_view whole(path);
        const auto separator = whole.find_last_of(u"\\/");
        copy_text(info->szDisplayName, MAX_PATH,
            separator == std::u16string_view::npos ? whole : whole.substr(separator + 1));
    }
    // The index is tied to the name alone, so it is given even if the picture can't be loaded.
    if (flags & SHGFI_SYSICONINDEX)
        info->iIcon = system_image_index(image);
    if (flags & SHGFI_ICON) {
        const bool small = flags & SHGFI_SMALLICON;
        const int width = GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
        const int height = GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON);
        // Each call opens a new handle, which the caller ends with DestroyIcon. On failure the
        // fields filled in above keep their new values.
        info->hIcon = open_icon(shared_icon_image(image, width, height));
        if (!info->hIcon) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
    }
    // With the system index the answer stands for the system's image list, which is never null.
    return (flags & SHGFI_SYSICONINDEX) ? 1 : TRUE;
}

HICON open_image_icon(const std::string& name, int width, int height)
{
    return open_icon(shared_icon_image(name, width, height));
}

// The pointer is copied under the lock, so the result stays valid after the handle is gone. An
// unknown handle, null included, gives null.
std::shared_ptr<const IconImage> icon_image_of(HICON icon)
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto found = t.icons.find(reinterpret_cast<std::uintptr_t>(icon));
    return found != t.icons.end() ? found->second : nullptr;
}

// Counts handles, not pictures: two handles on one picture count as two.
int open_icon_count()
{
    auto& t = table();
    std::lock_guard guard(t.lock);
    return static_cast<int>(t.icons.size());
}

} // namespace platform
