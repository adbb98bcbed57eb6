/*
 * Turns paths with an optional leading macro and either kind of slash into the backslash form used
 * for system calls, and cuts, joins and compares paths as plain text. Expansion takes the
 * program's own paths from a cache filled on first use, and the other folders from the system at
 * each call. Comparison goes through normalize_path, so slash kind and one trailing separator make
 * no difference. The cutting functions accept both slashes and expand nothing.
 */
#include "foundation/paths.h"

#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/fs/special_folders.h"
#include "platform/process/module_path.h"

#include <mutex>
#include <string_view>

namespace foundation {

namespace {

constexpr platform::DWORD path_buffer_units = 1024;

bool is_separator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

std::size_t last_separator(const std::u16string& path)
{
    return path.find_last_of(u"\\/");
}

struct ProgramPaths {
    std::u16string full;
    std::u16string folder;
    std::u16string file_name;
};

// Computed once, whichever thread expands a path first.
const ProgramPaths& program_paths()
{
    static std::once_flag once;
    static ProgramPaths paths;
    std::call_once(once, [] {
        paths.full = get_app_path();
        // Held without its trailing separator, so that "%app_path%\x" does not come out with two.
        paths.folder = strip_trailing_slash(get_dir_part(paths.full));
        paths.file_name = get_file_name(paths.full);
    });
    return paths;
}

struct Macro {
    std::u16string_view name;
    int csidl;
};

// Negative numbers stay apart from the CSIDL values; macro_value passes any number but these three
// to get_special_folder.
constexpr int app_full_name = -1;
constexpr int app_path = -2;
constexpr int app_name = -3;

// Each name ends in its own percent sign, so none is a prefix of another and the order of the
// table does not affect the match.
constexpr Macro macros[] = {
    {u"%app_full_name%", app_full_name},
    {u"%app_path%", app_path},
    {u"%app_name%", app_name},
    {u"%my_documents%", platform::CSIDL_PERSONAL},
    {u"%windows%", platform::CSIDL_WINDOWS},
    {u"%startup%", platform::CSIDL_STARTUP},
    {u"%programs%", platform::CSIDL_PROGRAMS},
    {u"%start_menu%", platform::CSIDL_STARTMENU},
    {u"%program_files%", platform::CSIDL_PROGRAM_FILES},
};

std::u16string macro_value(int which, const ProgramPaths& paths)
{
    switch (which) {
    case app_full_name:
        return paths.full;
    case app_path:
        return paths.folder;
    case app_name:
        return paths.file_name;
    default:
        return get_special_folder(which);
    }
}

} // namespace

std::u16string get_app_path()
{
    char16_t buffer[path_buffer_units] = {};
    platform::DWORD length = platform::GetModuleFileName(nullptr, buffer, path_buffer_units);
    if (length >= path_buffer_units)
        gluck("get_app_path()", "path is more then MAX_PATH long");
    // The length leaves out the terminating null; a failed call gives 0 and so an empty path.
    return std::u16string(buffer, length);
}

// Empty on failure, in which case a macro for that folder expands to nothing. FALSE asks the
// system not to create a missing folder.
std::u16string get_special_folder(int csidl)
{
    char16_t buffer[path_buffer_units] = {};
    if (!platform::SHGetSpecialFolderPath(nullptr, buffer, csidl, platform::FALSE))
        return {};
    return buffer;
}

// At most one macro is replaced, and only at the very start: "%app_path%/data/a.txt" gives the
// program's folder followed by "\data\a.txt". The macro's value is copied as it stands; the
// slashes are turned in the rest alone. The output is cleared before the path is read, so the two
// must not be the same string.
void expand_path_macros(std::u16string& out, const std::u16string& path)
{
    const ProgramPaths& paths = program_paths();
    out.clear();
    std::size_t position = 0;
    for (const Macro& macro : macros) {
        if (has_prefix(path, macro.name)) {
            out += macro_value(macro.csidl, paths);
            position = macro.name.size();
            break;
        }
    }
    for (; position < path.size(); ++position)
        out += is_separator(path[position]) ? u'\\' : path[position];
}

std::u16string expand_path(const std::u16string& path)
{
    std::u16string out;
    expand_path_macros(out, path);
    return out;
}

std::string expand_path_narrow(const std::u16string& path)
{
    return to_narrow(expand_path(path));
}

std::u16string strip_trailing_slash(const std::u16string& path)
{
    if (!path.empty() && is_separator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::u16string to_forward_slashes(const std::u16string& path)
{
    std::u16string out(path);
    for (auto& c : out) {
        if (c == u'\\')
            c = u'/';
    }
    return out;
}

// Keeps the separator: "\a\b.txt" gives "\a\", and appending the "b.txt" of get_file_name restores
// the path.
std::u16string get_dir_part(const std::u16string& path)
{
    std::size_t slash = last_separator(path);
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string get_file_name(const std::u16string& path)
{
    std::size_t slash = last_separator(path);
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

int find_extension_dot(const std::u16string& path)
{
    std::size_t dot = path.rfind(u'.');
    std::size_t slash = last_separator(path);
    // A dot before the last separator belongs to a folder: in "\v1.2\readme" the dot is at 3 and
    // the separator at 5, so the answer is -1.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return -1;
    return static_cast<int>(dot);
}

std::u16string strip_extension(const std::u16string& path)
{
    int dot = find_extension_dot(path);
    return dot < 0 ? path : path.substr(0, static_cast<std::size_t>(dot));
}

std::u16string get_file_title(const std::u16string& path)
{
    return strip_extension(get_file_name(path));
}

// Without the strip, "\a\b\" would come back whole; with it the result is "\a\".
std::u16string get_parent_dir(const std::u16string& path)
{
    return get_dir_part(strip_trailing_slash(path));
}

std::u16string join_path(const std::u16string& folder, const std::u16string& name)
{
    // An empty folder must not add a separator, which would turn a relative name into one under
    // the root. The root itself works: "\" is stripped to nothing, then "\" and "Card" give
    // "\Card".
    if (folder.empty())
        return name;
    return strip_trailing_slash(folder) + u"\\" + name;
}

std::u16string normalize_path(const std::u16string& path)
{
    return to_lower_copy(strip_trailing_slash(expand_path(path)));
}

bool same_path(const std::u16string& a, const std::u16string& b)
{
    return normalize_path(a) == normalize_path(b);
}

bool path_is_under(const std::u16string& folder, const std::u16string& path)
{
    if (path.size() < folder.size())
        return false;
    return same_path(path.substr(0, folder.size()), folder);
}

} // namespace foundation
