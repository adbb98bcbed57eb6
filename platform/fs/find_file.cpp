/*
 * Searches folders and storage cards by wildcard and hands the results out one at a time. A search
 * does all its work when it opens: the matching entries are collected, kept in a kernel object and
 * reached through a handle. Later calls only advance that object's position, so files made or
 * deleted meanwhile don't change a running search. Folder searches and card searches share the
 * same object type, so one next call and one close call serve both.
 */
#include "platform/fs/find_file.h"

#include "platform/device_root.h"
#include "platform/fail_switch.h"
#include "platform/fs/files.h"
#include "platform/fs/host_folder.h"
#include "platform/fs/host_stat.h"
#include "platform/fs/path_mapper.h"
#include "platform/fs/storage_cards.h"
#include "platform/handles.h"
#include "platform/utf16.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

class FindObject final : public KernelObject {
public:
    explicit FindObject(std::vector<WIN32_FIND_DATA> entries)
        : entries(std::move(entries))
    {
    }

    // Past the last entry it returns false on every call and leaves the caller's data untouched.
    bool next(WIN32_FIND_DATA* data)
    {
        if (position >= entries.size())
            return false;
        *data = entries[position++];
        return true;
    }

private:
    std::vector<WIN32_FIND_DATA> entries;
    std::size_t position = 0;
};

void set_name(WIN32_FIND_DATA& data, std::u16string_view name)
{
    // A longer name is cut, which keeps one unit for the terminator.
    std::size_t n = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::copy_n(name.begin(), n, data.cFileName);
    data.cFileName[n] = 0;
}

WIN32_FIND_DATA entry_data(const HostFileStat& info, std::u16string_view name)
{
    WIN32_FIND_DATA data;
    fill_file_record(data, info);
    set_name(data, name);
    return data;
}

bool match_from(std::u16string_view name, std::u16string_view pattern)
{
    // Iterative matching with one back-track point per '*': linear enough for file names.
    std::size_t n = 0, p = 0, star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || fold_case(pattern[p]) == fold_case(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            // On a mismatch the latest star takes one more character and matching restarts after
            // it. With "*b" and "abb", the star first takes "a", the pattern ends after the first
            // "b", then the star takes "ab" and the last "b" matches.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

HANDLE fail_find(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// "\Temp\*.txt" gives folder "\Temp" and pattern "*.txt"; "\*" gives an empty folder. Both views
// point into the path, which must outlive them.
std::u16string_view split_pattern(std::u16string_view path, std::u16string_view& folder)
{
    auto slash = path.find_last_of(u"\\/");
    folder = slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash);
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The entries of a host folder that match, each as a CE path would reach it.
std::vector<WIN32_FIND_DATA> matching_entries(
    const fs::path& folder, std::u16string_view pattern, bool at_root)
{
    std::vector<WIN32_FIND_DATA> found;
    std::error_code error;
    std::u16string ce_folder = ce_path_of(folder);
    for (const auto& entry : host_folder_entries(folder)) {
        std::u16string name = utf8_to_utf16(entry.path().filename().string());
        // The name .host is left out at the device root only; deeper down it is listed like any
        // other.
        if (!matches_pattern(name, pattern) || (at_root && equal_ignoring_case(name, u".host")))
            continue;
        // The mapper decides whether a link stays in the root.
        if (entry.is_symlink(error)) {
            auto mapped = map_ce_path(ce_folder + u"\\" + name);
            if (!mapped || !mapped->exists)
                continue;
        }
        // An entry whose stat fails, perhaps because it was just deleted, is skipped without
        // failing the search.
        if (auto info = host_file_stat(entry.path()))
            found.push_back(entry_data(*info, name));
    }
    // Names differing only in case fold alike, so the raw comparison settles their order: "b",
    // "a", "A" becomes "A", "a", "b".
    std::sort(found.begin(), found.end(), [](const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
        std::u16string_view x(a.cFileName), y(b.cFileName);
        auto fx = fold_case(x), fy = fold_case(y);
        return fx != fy ? fx < fy : x < y;
    });
    return found;
}

} // namespace

bool matches_pattern(std::u16string_view name, std::u16string_view pattern)
{
    // Matched literally, this pattern would demand a dot and miss names such as "README".
    if (pattern == u"*.*")
        return true;
    return match_from(name, pattern);
}

HANDLE FindFirstFile(LPCWSTR path, WIN32_FIND_DATA* data)
{
    if (!path || !data)
        return fail_find(ERROR_INVALID_PARAMETER);
    if (should_fail("FindFirstFile"))
        return fail_find(ERROR_FILE_NOT_FOUND);
    std::u16string_view folder_path;
    std::u16string_view pattern = split_pattern(path, folder_path);
    if (pattern.empty())
        return fail_find(ERROR_FILE_NOT_FOUND);
    auto folder = map_ce_path(folder_path);
    if (!folder)
        return INVALID_HANDLE_VALUE;
    std::error_code error;
    if (!folder->exists || !fs::is_directory(folder->host, error))
        return fail_find(ERROR_PATH_NOT_FOUND);
    // Compares the folders themselves, not their spelling, so the root is recognised however the
    // path was written.
    bool at_root = fs::equivalent(folder->host, device_root(), error);
    auto entries = matching_entries(folder->host, pattern, at_root);
    if (entries.empty())
        return fail_find(ERROR_FILE_NOT_FOUND);
    auto object = std::make_shared<FindObject>(std::move(entries));
    // The list isn't empty here, so this succeeds, and the next call continues with the second
    // entry.
    object->next(data);
    return make_handle(std::move(object));
}

BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA* data)
{
    auto object = handle_object_as<FindObject>(find);
    if (!object || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->next(data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    // The type check keeps a handle of another kind, such as an open file's, from being closed
    // here.
    if (!handle_object_as<FindObject>(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(find);
}

HANDLE FindFirstFlashCard(WIN32_FIND_DATA* data)
{
    if (!data)
        return fail_find(ERROR_INVALID_PARAMETER);
    std::vector<WIN32_FIND_DATA> entries;
    for (const auto& card : storage_cards()) {
        std::u16string path = u"\\" + card.name;
        auto mapped = map_ce_path(path);
        if (mapped && !mapped->exists)
            CreateDirectory(path.c_str(), nullptr);
        // Mapped again because the folder may just have been made; this second look, not the
        // creation's result, decides whether the card is listed.
        mapped = map_ce_path(path);
        if (!mapped || !mapped->exists)
            continue;
        // A plain file that has the card's name is not reported as a card.
        if (auto info = host_file_stat(mapped->host); info && (info->attributes & FILE_ATTRIBUTE_DIRECTORY))
            entries.push_back(entry_data(*info, card.name));
    }
    if (entries.empty())
        return fail_find(ERROR_NO_MORE_FILES);
    auto object = std::make_shared<FindObject>(std::move(entries));
    object->next(data);
    return make_handle(std::move(object));
}

BOOL FindNextFlashCard(HANDLE find, WIN32_FIND_DATA* data)
{
    return FindNextFile(find, data);
}

} // namespace platform
