/*
 * Carries out the device's file calls on host files. A path goes through map_ce_path to a host
 * path; CreateFile then opens a descriptor, enters the open in the process-wide ShareTable and
 * puts a FileObject that owns both behind a handle. The handle calls get that object back through
 * file_of, and reads and writes check the access it was opened with. DeleteFile and MoveFileEx ask
 * the same table whether a file is in use before they touch it.
 */
#include "platform/fs/files.h"

#include "platform/fail_switch.h"
#include "platform/fs/host_stat.h"
#include "platform/fs/path_mapper.h"
#include "platform/handles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// A string view cannot be built from a null pointer, so a null path becomes an empty one and is
// left to map_ce_path to judge.
std::u16string_view view_of(LPCWSTR path)
{
    return path ? std::u16string_view(path) : std::u16string_view();
}

// The open files of this process by inode, with the access and sharing of each open.
class ShareTable {
public:
    struct Open {
        DWORD access = 0;
        DWORD share = 0;
    };
    using Key = std::pair<dev_t, ino_t>;

    // An open without read or write access takes no part in sharing: it neither blocks nor is
    // blocked. One that truncates is checked as a writer: emptying a file writes to it.
    bool try_add(Key key, Open open, bool truncating)
    {
        // Only the check sees the added write access. A truncating open that asked for reading
        // alone is stored as a reader, so it does not count as a writer once the file has been
        // emptied.
        Open checked {open.access | (truncating ? GENERIC_WRITE : 0), open.share};
        if (checked.access == 0)
            return true;
        // The check and the entry share one lock; otherwise two conflicting opens on different
        // threads could both pass.
        std::lock_guard guard(lock);
        for (const Open& other : opens[key]) {
            // Both directions count. If the held open reads and shares reading, a newcomer that
            // reads but shares nothing passes the first test and fails the second.
            if (conflicts(checked, other) || conflicts(other, checked))
                return false;
        }
        if (open.access != 0)
            opens[key].push_back(open);
        return true;
    }

    // Takes the same access and share values that were given to try_add, since the entry is found
    // by comparing them.
    void remove(Key key, Open open)
    {
        if (open.access == 0)
            return;
        std::lock_guard guard(lock);
        auto found = opens.find(key);
        if (found == opens.end())
            return;
        auto& list = found->second;
        for (auto it = list.begin(); it != list.end(); ++it) {
            // Entries with equal values are interchangeable, so one is erased and the loop stops;
            // a second identical open keeps its own entry.
            if (it->access == open.access && it->share == open.share) {
                list.erase(it);
                break;
            }
        }
        if (list.empty())
            opens.erase(found);
    }

    bool is_open(Key key)
    {
        std::lock_guard guard(lock);
        return opens.count(key) != 0;
    }

private:
    // Whether `open` may not join while `other` is held: `other`'s share mode must allow it.
    static bool conflicts(Open open, Open other)
    {
        return ((open.access & GENERIC_READ) && !(other.share & FILE_SHARE_READ))
            || ((open.access & GENERIC_WRITE) && !(other.share & FILE_SHARE_WRITE));
    }

    std::mutex lock;
    // Keyed by device and inode rather than by path, so that different names of one file meet in
    // the same list.
    std::map<Key, std::vector<Open>> opens;
};

// Never destroyed: files still open when the program ends are closed by the handle table's
// destructor, which may run after this table's would have.
ShareTable& share_table()
{
    static ShareTable& instance = *new ShareTable;
    return instance;
}

// Owns a descriptor and its entry in the share table, and gives both up when the last reference
// goes. A call holds its own reference while it runs, so closing the handle on another thread does
// not close the descriptor under it.
class FileObject final : public KernelObject {
public:
    FileObject(int fd, ShareTable::Key key, ShareTable::Open open)
        : fd(fd)
        , key(key)
        , open(open)
    {
    }
    ~FileObject() override
    {
        ::close(fd);
        // Removed after the descriptor is closed, so that a conflicting open is let in only when
        // this one is finished.
        share_table().remove(key, open);
    }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    bool can_read() const { return open.access & GENERIC_READ; }
    bool can_write() const { return open.access & GENERIC_WRITE; }

    const int fd;

private:
    ShareTable::Key key;
    ShareTable::Open open;
};

// Null, with ERROR_INVALID_HANDLE set, when the handle does not stand for a file; callers then
// only return their own failure value.
std::shared_ptr<FileObject> file_of(HANDLE handle)
{
    auto file = handle_object_as<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

bool truncates(DWORD creation)
{
    return creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
}

// The descriptor may do more than the handle: a truncating open needs write access to the
// file whatever the caller asked for, and ReadFile and WriteFile check the handle's own access.
int open_flags(DWORD access, DWORD creation, bool create)
{
    // A link as the last component makes the open fail, and the descriptor is not inherited across
    // exec.
    int flags = O_CLOEXEC | O_NOFOLLOW;
    bool read = access & GENERIC_READ;
    bool write = (access & GENERIC_WRITE) || truncates(creation);
    // GENERIC_READ with CREATE_ALWAYS becomes O_RDWR although the handle may only read. No access
    // at all with OPEN_EXISTING becomes O_RDONLY, so the host must still permit reading.
    flags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    // Made only when missing, so that a failure later knows the file is its own to remove.
    if (create)
        flags |= O_CREAT | O_EXCL;
    return flags;
}

bool creates(DWORD creation)
{
    return creation == CREATE_NEW || creation == CREATE_ALWAYS || creation == OPEN_ALWAYS;
}

HANDLE fail_open(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

} // namespace

HANDLE CreateFile(LPCWSTR path, DWORD access, DWORD share_mode, void*, DWORD creation, DWORD, HANDLE)
{
    // The creation codes run from 1 to 5 without a gap, so a range check covers them.
    if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING)
        return fail_open(ERROR_INVALID_PARAMETER);
    if (should_fail("CreateFile"))
        return fail_open(ERROR_ACCESS_DENIED);
    // An unmappable path returns without setting an error here: map_ce_path is relied on to have
    // set it.
    auto mapped = map_ce_path(view_of(path));
    if (!mapped)
        return INVALID_HANDLE_VALUE;
    if (mapped->exists && creation == CREATE_NEW)
        return fail_open(ERROR_FILE_EXISTS);
    if (!mapped->exists && (creation == OPEN_EXISTING || creation == TRUNCATE_EXISTING))
        return fail_open(ERROR_FILE_NOT_FOUND);

    // The device truncates only through a handle that may write.
    if (creation == TRUNCATE_EXISTING && !(access & GENERIC_WRITE))
        return fail_open(ERROR_INVALID_PARAMETER);

    bool existed = mapped->exists;
    // Decided from what the mapping saw. If the file appears before the open, O_EXCL makes the
    // open fail instead of treating another's file as made here.
    bool created = !existed && creates(creation);
    int fd = ::open(mapped->host.c_str(), open_flags(access, creation, created), 0600);
    if (fd < 0)
        return fail_open(error_from_errno(errno));
    // A failed open never leaves behind a file it made.
    auto fail_opened = [&](DWORD error) {
        ::close(fd);
        if (created)
            ::unlink(mapped->host.c_str());
        return fail_open(error);
    };
    struct stat info { };
    // The host lets a directory be opened for reading, so it has to be turned away here.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
        return fail_opened(ERROR_ACCESS_DENIED);
    // Taken from the descriptor, not the path, so it names the file really opened even if the path
    // has changed meanwhile.
    ShareTable::Key key {info.st_dev, info.st_ino};
    ShareTable::Open open {
        access & (GENERIC_READ | GENERIC_WRITE), share_mode & (FILE_SHARE_READ | FILE_SHARE_WRITE)};
    // A file just made is already empty, so CREATE_ALWAYS on a missing path needs neither the
    // writer check nor ftruncate.
    bool truncating = truncates(creation) && existed;
    if (!share_table().try_add(key, open, truncating))
        return fail_opened(ERROR_SHARING_VIOLATION);
    // Truncation waits for the sharing check, so a refused open never empties a file in use.
    auto object = std::make_shared<FileObject>(fd, key, open);
    // The object now owns the descriptor and the share entry, so returning releases both and
    // fail_opened must not be used: it would close the descriptor twice. Nothing needs unlinking,
    // since truncating means the file was there before.
    if (truncating && ftruncate(fd, 0) != 0)
        return fail_open(error_from_errno(errno));
    // Set on success too, because this is how a caller learns whether OPEN_ALWAYS or CREATE_ALWAYS
    // found a file. CREATE_NEW and OPEN_EXISTING report ERROR_SUCCESS.
    SetLastError((existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS)) ? ERROR_ALREADY_EXISTS
                                                                                     : ERROR_SUCCESS);
    return make_handle(std::move(object));
}

BOOL ReadFile(HANDLE handle, void* buffer, DWORD to_read, DWORD* read, void*)
{
    // Cleared before the checks, so that each early failure reports no bytes.
    if (read)
        *read = 0;
    auto file = file_of(handle);
    if (!file)
        return FALSE;
    if (!file->can_read()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (should_fail("ReadFile")) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    DWORD done = 0;
    auto* bytes = static_cast<char*>(buffer);
    // The host may hand over less than was asked, so reading goes on until the buffer is full or
    // the file ends: 100 bytes asked with 30 left gives 30 and TRUE.
    while (done < to_read) {
        ssize_t n = ::read(file->fd, bytes + done, to_read - done);
        // A signal came before any byte was moved; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (read)
                *read = done;
            SetLastError(error_from_errno(errno));
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (read)
        *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD to_write, DWORD* written, void*)
{
    if (written)
        *written = 0;
    auto file = file_of(handle);
    if (!file)
        return FALSE;
    if (!file->can_write()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (should_fail("WriteFile")) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    // "WriteFile.short" stands for a volume that fills up halfway through a write.
    DWORD limit = should_fail("WriteFile.short") ? to_write / 2 : to_write;
    DWORD done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < limit) {
        ssize_t n = ::write(file->fd, bytes + done, limit - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Taking no bytes without an error is treated as a full volume; going round again could
        // loop for ever.
        if (n <= 0) {
            if (written)
                *written = done;
            SetLastError(n < 0 ? error_from_errno(errno) : ERROR_DISK_FULL);
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written)
        *written = done;
    // The loop reaches this with too few bytes only under the "WriteFile.short" switch: a write of
    // 10 stops at 5, reports 5 and fails. A write of 0 bytes still succeeds.
    if (done < to_write) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distance_high, DWORD method)
{
    auto file = file_of(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // With a high half, both halves form one signed 64-bit distance; the low one goes through
    // ULONG so that its sign does not spread upwards. High -1 and low -4 give -4. Without a high
    // half, distance itself is signed.
    long long offset = distance_high
        ? static_cast<long long>((static_cast<unsigned long long>(static_cast<ULONG>(*distance_high)) << 32)
            | static_cast<ULONG>(distance))
        : distance;
    int whence = method == FILE_BEGIN ? SEEK_SET
        : method == FILE_CURRENT      ? SEEK_CUR
        : method == FILE_END          ? SEEK_END
                                      : -1;
    if (whence < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // The base is fetched first so that a target before the start of the file can be told apart
    // and reported as ERROR_NEGATIVE_SEEK: base 10 with offset -12 gives -2.
    off_t base = whence == SEEK_SET ? 0 : lseek(file->fd, 0, whence);
    if (base < 0 || base + offset < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t position = lseek(file->fd, base + offset, SEEK_SET);
    if (position < 0) {
        SetLastError(error_from_errno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distance_high)
        *distance_high = static_cast<LONG>(static_cast<unsigned long long>(position) >> 32);
    // A valid position may have 0xFFFFFFFF as its low half and look like a failure, so a caller
    // working with large files should clear the last error first and test it afterwards.
    return static_cast<DWORD>(position & 0xFFFFFFFF);
}

DWORD GetFileSize(HANDLE handle, DWORD* size_high)
{
    auto file = file_of(handle);
    struct stat info { };
    if (!file)
        return INVALID_FILE_SIZE;
    if (fstat(file->fd, &info) != 0) {
        SetLastError(error_from_errno(errno));
        return INVALID_FILE_SIZE;
    }
    // Split into halves for the caller: 5 GiB is 0x140000000, so high is 1 and low is 0x40000000.
    // Without size_high the upper half is lost.
    auto size = static_cast<unsigned long long>(info.st_size);
    if (size_high)
        *size_high = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size & 0xFFFFFFFF);
}

BOOL FlushFileBuffers(HANDLE handle)
{
    auto file = file_of(handle);
    if (!file)
        return FALSE;
    // With the switch on, fsync is not tried. A host failure gives the same general error,
    // whatever errno says.
    if (should_fail("FlushFileBuffers") || fsync(file->fd) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}

namespace {

// An existing, reachable path, or null with the last error set.
std::optional<MappedPath> existing(LPCWSTR path)
{
    // A null result passes straight through with the error map_ce_path left; only a path that maps
    // but does not exist gets its error here.
    auto mapped = map_ce_path(view_of(path));
    if (mapped && !mapped->exists) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    return mapped;
}

// Looks at the name itself with lstat, as CreateFile does not follow a last link either. A file
// that cannot be examined counts as not in use, and the host call that follows reports the
// trouble.
bool in_use(const std::filesystem::path& host)
{
    struct stat info { };
    return lstat(host.c_str(), &info) == 0 && share_table().is_open({info.st_dev, info.st_ino});
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

BOOL DeleteFile(LPCWSTR path)
{
    if (should_fail("DeleteFile"))
        return fail(ERROR_ACCESS_DENIED);
    auto mapped = existing(path);
    if (!mapped)
        return FALSE;
    // Checked ahead of unlink to give the device's error for a directory. The status is that of
    // the name itself, so a link to a directory is not refused here.
    if (std::filesystem::is_directory(std::filesystem::symlink_status(mapped->host)))
        return fail(ERROR_ACCESS_DENIED);
    if (in_use(mapped->host))
        return fail(ERROR_SHARING_VIOLATION);
    return ::unlink(mapped->host.c_str()) == 0 ? TRUE : fail(error_from_errno(errno));
}

BOOL MoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    // One switch serves both calls, since MoveFile comes through here.
    if (should_fail("MoveFile"))
        return fail(ERROR_ACCESS_DENIED);
    auto source = existing(from);
    if (!source)
        return FALSE;
    auto target = map_ce_path(view_of(to));
    if (!target)
        return FALSE;
    // True when both paths lead to one file, as when only the case of the name changes. Such a
    // target is no obstacle: it needs no replace flag, and the source check already covers its
    // use.
    bool same = target->exists && std::filesystem::equivalent(source->host, target->host);
    if (target->exists && !same && !(flags & MOVEFILE_REPLACE_EXISTING))
        return fail(ERROR_ALREADY_EXISTS);
    // A listed open blocks the move whatever it shares; share modes matter only between opens.
    if (in_use(source->host) || (target->exists && !same && in_use(target->host)))
        return fail(ERROR_SHARING_VIOLATION);
    // A rename that only changes case keeps the new case: rename onto the given name.
    return ::rename(source->host.c_str(), target->host.c_str()) == 0 ? TRUE : fail(error_from_errno(errno));
}

BOOL MoveFile(LPCWSTR from, LPCWSTR to)
{
    return MoveFileEx(from, to, 0);
}

BOOL CreateDirectory(LPCWSTR path, void*)
{
    if (should_fail("CreateDirectory"))
        return fail(ERROR_ACCESS_DENIED);
    auto mapped = map_ce_path(view_of(path));
    if (!mapped)
        return FALSE;
    // Whatever already has the name counts, a plain file as well as a directory.
    if (mapped->exists)
        return fail(ERROR_ALREADY_EXISTS);
    return ::mkdir(mapped->host.c_str(), 0700) == 0 ? TRUE : fail(error_from_errno(errno));
}

BOOL RemoveDirectory(LPCWSTR path)
{
    auto mapped = existing(path);
    if (!mapped)
        return FALSE;
    // rmdir itself refuses a plain file or a directory that is not empty, so neither is checked
    // beforehand.
    return ::rmdir(mapped->host.c_str()) == 0 ? TRUE : fail(error_from_errno(errno));
}

DWORD GetFileAttributes(LPCWSTR path)
{
    auto mapped = existing(path);
    if (!mapped)
        return INVALID_FILE_ATTRIBUTES;
    auto info = host_file_stat(mapped->host);
    if (!info) {
        // Relies on host_file_stat leaving errno as its failing host call set it, so nothing may
        // come between the two.
        SetLastError(error_from_errno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return info->attributes;
}

BOOL GetFileAttributesEx(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, void* information)
{
    if (level != GetFileExInfoStandard || !information)
        return fail(ERROR_INVALID_PARAMETER);
    auto mapped = existing(path);
    if (!mapped)
        return FALSE;
    auto info = host_file_stat(mapped->host);
    if (!info)
        return fail(error_from_errno(errno));
    // The pointer is untyped, so the level is the only sign of what it points to:
    // GetFileExInfoStandard means the caller supplies a whole WIN32_FILE_ATTRIBUTE_DATA.
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    fill_file_record(*data, *info);
    return TRUE;
}

} // namespace platform
