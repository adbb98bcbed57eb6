/*
 * Lists folders and storage cards through the platform's find calls and hands each result to a
 * FindVisitor, whose answer decides whether the listing goes on. find_files makes two passes over
 * a folder, files first, and descends depth first by calling itself with the path it has just
 * reported. find_drives reports cards through on_directory, after testing each against the
 * documents folder and get_volume_size. Paths reach the visitor as joined, not expanded; expansion
 * happens just for the system calls.
 */
#include "foundation/find_files.h"

#include "foundation/log.h"
#include "foundation/paths.h"
#include "platform/fs/files.h"
#include "platform/fs/find_file.h"
#include "platform/fs/volumes.h"
#include "platform/handles.h"

#include <string_view>

namespace foundation {

using namespace platform;

namespace {

// Closes a find handle when it goes out of scope.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle)
        : handle(handle)
    {
    }
    ~FindHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            FindClose(handle);
    }
    // A copy would close the same handle a second time.
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;

    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }

private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};

constexpr unsigned long long smallest_card = 1000000;

// Following these entries would lead the recursion back into the same folder or its parent.
bool is_dot_entry(std::u16string_view name)
{
    return name == u"." || name == u"..";
}

} // namespace

// The defaults carry on, so a visitor overrides just what it needs, as DriveCollector does.
bool FindVisitor::on_file(const std::u16string&)
{
    return true;
}

bool FindVisitor::on_directory(const std::u16string&)
{
    return true;
}

bool FileCollector::on_file(const std::u16string& path)
{
    files.push_back(path);
    return true;
}

bool FileCollector::on_directory(const std::u16string& path)
{
    directories.push_back(path);
    return true;
}

bool DriveCollector::on_directory(const std::u16string& path)
{
    drives.push_back(path);
    return true;
}

bool find_files(FindVisitor& visitor, const std::u16string& folder, const std::u16string& file_pattern,
    const std::u16string& folder_pattern, Recurse recurse)
{
    WIN32_FIND_DATA data;
    {
        // The inner scope closes the file search before the folder search begins, so the two can
        // share data and a deep walk holds one open search per level.
        FindHandle files(FindFirstFile(expand_path(join_path(folder, file_pattern)).c_str(), &data));
        for (bool more = files.valid(); more; more = FindNextFile(files.get(), &data)) {
            // A refusal here ends the whole call, so the folders of this folder are not visited
            // either.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                && !visitor.on_file(join_path(folder, data.cFileName)))
                return true;
        }
    }
    FindHandle folders(FindFirstFile(expand_path(join_path(folder, folder_pattern)).c_str(), &data));
    for (bool more = folders.valid(); more; more = FindNextFile(folders.get(), &data)) {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || is_dot_entry(data.cFileName))
            continue;
        std::u16string path = join_path(folder, data.cFileName);
        if (!visitor.on_directory(path))
            return true;
        // The result is ignored, so a stop further down does not end this loop. The nested call
        // has its own data, which leaves this search undisturbed.
        if (recurse == Recurse::yes)
            find_files(visitor, path, file_pattern, folder_pattern, recurse);
    }
    return true;
}

bool find_drives(FindVisitor& visitor)
{
    // Expanded up front because path_is_under cuts by the length of its arguments before it
    // expands them.
    std::u16string documents = expand_path(u"%my_documents%");
    get_log() << "find_drives: mydoc={" << documents << "}\n";
    WIN32_FIND_DATA data;
    FindHandle cards(FindFirstFlashCard(&data));
    for (bool more = cards.valid(); more; more = FindNextFlashCard(cards.get(), &data)) {
        std::u16string path = join_path(u"\\", data.cFileName);
        // A card whose size cannot be read counts as 0 bytes and is skipped too.
        if (!path_is_under(path, documents) && get_volume_size(path) > smallest_card) {
            get_log() << "returning result={" << path << "}\n";
            if (!visitor.on_directory(path))
                break;
        } else {
            get_log() << "skipping result={" << path << "}\n";
        }
    }
    return true;
}

unsigned long long get_volume_size(const std::u16string& path)
{
    ULARGE_INTEGER free_to_caller, total, total_free;
    if (!GetDiskFreeSpaceEx(expand_path(path).c_str(), &free_to_caller, &total, &total_free))
        return 0;
    return total.QuadPart;
}

} // namespace foundation
