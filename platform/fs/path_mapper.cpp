#include "platform/fs/path_mapper.h"

#include "platform/device_root.h"
#include "platform/fs/host_folder.h"
#include "platform/unix_socket.h"
#include "platform/utf16.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Calls visit(part) for each component between separators, in order, while it returns true.
template<typename Visit> bool each_component(std::u16string_view path, Visit visit)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'\\' || path[i] == u'/') {
            if (i > start && !visit(path.substr(start, i - start)))
                return false;
            start = i + 1;
        }
    }
    return true;
}

std::vector<std::u16string_view> split_components(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    each_component(path, [&](std::u16string_view part) {
        parts.push_back(part);
        return true;
    });
    return parts;
}

bool valid_name(std::u16string_view name)
{
    for (char16_t c : name) {
        if (c < 0x20 || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>'
            || c == u'|')
            return false;
    }
    return true;
}

// True when `path` is `root` or lies below it, compared component by component.
bool is_within(const fs::path& root, const fs::path& path)
{
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *r != *p)
            return false;
    }
    return true;
}

// The host folder is reachable from no CE path, whatever case or link leads there.
bool is_reachable(const fs::path& root, const fs::path& path)
{
    if (!is_within(root, path))
        return false;
    auto relative = path.lexically_relative(root);
    return relative.empty() || relative == "."
        || !equal_ignoring_case(utf8_to_utf16(relative.begin()->string()), u".host");
}

// The entry of `folder` named `name` without regard to case: the exact name when it exists,
// otherwise the first match in name order so that the answer never depends on the directory's
// own order. `info` is the entry's own status (not its link's target).
std::optional<std::string> find_entry(const fs::path& folder, std::u16string_view name, struct stat& info)
{
    std::string exact = utf16_to_utf8(name);
    if (lstat((folder / exact).c_str(), &info) == 0)
        return exact;
    std::optional<std::string> best;
    for (const auto& entry : host_folder_entries(folder)) {
        std::string candidate = entry.path().filename().string();
        if (equal_ignoring_case(utf8_to_utf16(candidate), name) && (!best || candidate < *best))
            best = candidate;
    }
    if (best && lstat((folder / *best).c_str(), &info) != 0)
        return std::nullopt;
    return best;
}

// The root as the look-ups start from it: its real path, and a handle on it that a look-up
// beneath it can start from.
struct Root {
    fs::path real;
    UniqueFd handle;
};

// The root, found again only when the process moves to another root: every file the programs
// open is mapped, and the root's own path does not change under them. Shared, so that a
// look-up still running keeps the root it started with when another thread moves the process
// to another root.
std::shared_ptr<const Root> real_root()
{
    static std::mutex lock;
    static std::uint64_t generation = 0;
    static fs::path known_root;
    static std::shared_ptr<const Root> known;
    fs::path root_dir = device_root();
    std::lock_guard guard(lock);
    // The same root comes back as the same text: no need to compare it part by part.
    if (known && generation == device_root_generation() && known_root.native() == root_dir.native())
        return known;
    const std::uint64_t now = device_root_generation();
    std::error_code error;
    fs::path real = fs::canonical(root_dir, error);
    if (error)
        return nullptr;
    generation = now;
    known_root = root_dir;
    UniqueFd handle(open(real.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    known = std::make_shared<const Root>(Root {std::move(real), std::move(handle)});
    return known;
}

// Most paths are given in the case their names are stored in and pass through no link: then
// one look-up beneath the root, which refuses links and any way out, answers for the whole
// path. Anything else is left to the walk, component by component, which finds names in any
// case and follows the links that stay inside.
std::optional<std::string> relative_as_given(const Root& root, std::u16string_view path)
{
    if (!root.handle.valid())
        return std::nullopt;
    bool no_component = true;
    const bool plain = each_component(path, [&](std::u16string_view part) {
        if ((no_component && equal_ignoring_case(part, u".host")) || part == u"." || part == u".."
            || !valid_name(part))
            return false;
        no_component = false;
        return true;
    });
    if (!plain || no_component)
        return std::nullopt;
    // Converted whole and joined in place: no separator is part of a character in either form,
    // so each component converts as it would alone.
    std::string relative = utf16_to_utf8(path);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < relative.size(); ++i) {
        const bool separator = relative[i] == '/' || relative[i] == '\\';
        if (separator && (kept == 0 || relative[kept - 1] == '/'))
            continue;
        relative[kept++] = separator ? '/' : relative[i];
    }
    if (kept > 0 && relative[kept - 1] == '/')
        --kept;
    relative.resize(kept);
    return relative;
}

int open_beneath(const Root& root, const std::string& relative, int flags)
{
    open_how how {};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, root.handle.get(), relative.c_str(), &how, sizeof how));
}

std::optional<MappedPath> map_as_given(const Root& root, std::u16string_view path)
{
    const auto relative = relative_as_given(root, path);
    if (!relative)
        return std::nullopt;
    const UniqueFd found(open_beneath(root, *relative, O_PATH | O_CLOEXEC));
    if (!found.valid())
        return std::nullopt;
    return MappedPath {root.real / *relative, true};
}

} // namespace

std::optional<MappedPath> map_ce_path(std::u16string_view ce_path)
{
    const auto real = real_root();
    if (!real) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    if (auto mapped = map_as_given(*real, ce_path))
        return mapped;
    const auto parts = split_components(ce_path);
    const fs::path& root = real->real;
    std::error_code error;

    fs::path current = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        auto part = parts[i];
        if (part == u".")
            continue;
        if (part == u"..") {
            if (current == root) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
            current = current.parent_path();
            continue;
        }
        if (!valid_name(part)) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
        if (current == root && equal_ignoring_case(part, u".host")) {
            SetLastError(last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        struct stat info { };
        auto entry = find_entry(current, part, info);
        if (!entry) {
            if (last)
                return MappedPath {current / utf16_to_utf8(part), false};
            SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        fs::path next = current / *entry;
        bool is_link = S_ISLNK(info.st_mode);
        if (is_link) {
            // A link counts only when it stays inside the root.
            fs::path target = fs::canonical(next, error);
            if (error || !is_reachable(root, target)) {
                SetLastError(last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
                return std::nullopt;
            }
            if (last)
                return MappedPath {next, true};
            next = target;
        }
        if (last)
            return MappedPath {next, true};
        // A plain entry's own status tells whether it is a folder; a link's target is asked.
        if (is_link ? !fs::is_directory(next, error) : !S_ISDIR(info.st_mode)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return std::nullopt;
        }
        current = next;
    }
    return MappedPath {current, true};
}

bool OpenedBeneath::still_names(dev_t device, ino_t inode) const
{
    struct stat info { };
    return fstatat(root->get(), relative.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == device
        && info.st_ino == inode;
}

std::optional<OpenedBeneath> open_as_given(std::u16string_view ce_path, int flags)
{
    const auto root = real_root();
    if (!root)
        return std::nullopt;
    auto relative = relative_as_given(*root, ce_path);
    if (!relative)
        return std::nullopt;
    UniqueFd fd(open_beneath(*root, *relative, flags));
    if (!fd.valid())
        return std::nullopt;
    return OpenedBeneath {
        std::move(fd), std::shared_ptr<const UniqueFd>(root, &root->handle), std::move(*relative)};
}

std::u16string ce_path_of(const fs::path& host)
{
    std::error_code error;
    fs::path root = fs::canonical(device_root(), error);
    fs::path full = fs::weakly_canonical(host, error);
    if (error || !is_reachable(root, full))
        return {};
    std::u16string out;
    for (const auto& part : full.lexically_relative(root)) {
        if (part == ".")
            continue;
        out += u'\\';
        out += utf8_to_utf16(part.string());
    }
    return out.empty() ? u"\\" : out;
}

} // namespace platform
