#include "platform/fs/files.h"

#include "platform/base/whole_file.h"
#include "platform/fail_switch.h"
#include "platform/fs/host_stat.h"
#include "platform/fs/open_record.h"
#include "platform/fs/path_mapper.h"
#include "platform/handles.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A string view cannot be built from a null pointer, so a null path becomes an empty one and is
// left to map_ce_path to judge.
std::u16string_view view_of(LPCWSTR path)
{
    return path ? std::u16string_view(path) : std::u16string_view();
}

class FileObject final : public KernelObject {
public:
    FileObject(int fd, DWORD access, std::optional<OpenRecord> record, std::optional<off_t> fixed_size)
        : fd(fd)
        , fixed_size(fixed_size)
        , access(access)
        , record(std::move(record))
    {
    }
    ~FileObject() override { ::close(fd); }
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    bool can_read() const { return access & GENERIC_READ; }
    bool can_write() const { return access & GENERIC_WRITE; }

    const int fd;
    // The size of a file that no one may write while this handle is open: it reads only and its
    // share mode refuses writers, and every open that writes or truncates is checked against it.
    const std::optional<off_t> fixed_size;

private:
    DWORD access;
    // What other processes see of this open; gone with it.
    std::optional<OpenRecord> record;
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

std::nullopt_t fail_host_open(DWORD error)
{
    SetLastError(error);
    return std::nullopt;
}

} // namespace

namespace {

// A name that went to another file between the open and its sharing check (a rename over it,
// a delete) is opened again, as what it names now.
constexpr int max_open_attempts = 8;

struct Opened {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool again = false;
};

// The file behind a CE path, opened: its descriptor, and whether it existed or this open made it.
struct HostFile {
    UniqueFd fd;
    bool existed = false;
    bool created = false;
    // How the name is asked again which file it names: beneath the root for a path opened there
    // in one look-up (when a delete or move may have changed it since), else through its host
    // path.
    std::optional<OpenedBeneath> beneath;
    NameChangeMark before;
    std::filesystem::path host;

    bool names(FileIdentity file) const
    {
        if (beneath)
            return before.unchanged() || beneath->still_names(file.device, file.inode);
        struct stat info { };
        return lstat(host.c_str(), &info) == 0 && FileIdentity {info.st_dev, info.st_ino} == file;
    }
};

// An existing file, given as stored, is opened in one look-up; anything else is mapped first.
// Either way the file that is opened and the failures are the same.
std::optional<HostFile> open_host_file(LPCWSTR path, DWORD access, DWORD creation)
{
    const bool needs_missing = creation == CREATE_NEW;
    const bool refused_truncation = creation == TRUNCATE_EXISTING && !(access & GENERIC_WRITE);
    if (!needs_missing && !refused_truncation) {
        NameChangeMark before = mark_name_changes();
        if (auto beneath = open_as_given(view_of(path), open_flags(access, creation, false))) {
            UniqueFd fd = std::move(beneath->fd);
            return HostFile {std::move(fd), true, false, std::move(beneath), std::move(before), {}};
        }
    }
    auto mapped = map_ce_path(view_of(path));
    if (!mapped)
        return std::nullopt;
    if (mapped->exists && creation == CREATE_NEW)
        return fail_host_open(ERROR_FILE_EXISTS);
    if (!mapped->exists && (creation == OPEN_EXISTING || creation == TRUNCATE_EXISTING))
        return fail_host_open(ERROR_FILE_NOT_FOUND);
    // The device truncates only through a handle that may write.
    if (refused_truncation)
        return fail_host_open(ERROR_INVALID_PARAMETER);
    const bool existed = mapped->exists;
    const bool created = !existed && creates(creation);
    UniqueFd fd(::open(mapped->host.c_str(), open_flags(access, creation, created), 0600));
    if (!fd.valid())
        return fail_host_open(error_from_errno(errno));
    return HostFile {std::move(fd), existed, created, std::nullopt, {}, std::move(mapped->host)};
}

Opened open_once(LPCWSTR path, DWORD access, DWORD share_mode, DWORD creation)
{
    auto opened = open_host_file(path, access, creation);
    if (!opened)
        return {};
    const int fd = opened->fd.get();
    const bool existed = opened->existed;
    const bool created = opened->created;
    // A failed open never leaves behind a file it made.
    auto fail_opened = [&](DWORD error) {
        opened->fd.reset();
        if (created)
            ::unlink(opened->host.c_str());
        return Opened {fail_open(error)};
    };
    struct stat info { };
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
        return fail_opened(ERROR_ACCESS_DENIED);
    const FileIdentity file {info.st_dev, info.st_ino};
    const DWORD held = access & (GENERIC_READ | GENERIC_WRITE);
    const DWORD shared = share_mode & (FILE_SHARE_READ | FILE_SHARE_WRITE);
    // An open without read or write access takes no part in sharing: it neither blocks nor is
    // blocked. One that truncates is checked as a writer: emptying a file writes to it.
    const bool truncating = truncates(creation) && existed;
    const DWORD checked = held | (truncating ? GENERIC_WRITE : 0);
    std::optional<OpenRecord> record;
    if (checked != 0) {
        record.emplace(file, checked, shared);
        if (!record->entered())
            return fail_opened(error_from_errno(errno));
        // The file is another's now, even one this call made: it stays.
        if (record->conflicts())
            return {fail_open(ERROR_SHARING_VIOLATION)};
        if (!opened->names(file))
            return {INVALID_HANDLE_VALUE, true};
        if (held != 0)
            record->announce(held, shared);
    }
    // Truncation waits for the sharing check, so a refused open never empties a file in use.
    if (truncating && ftruncate(fd, 0) != 0)
        return fail_opened(error_from_errno(errno));
    if (held == 0)
        record.reset();
    else
        record->settle();
    const bool size_fixed = held == GENERIC_READ && !(shared & FILE_SHARE_WRITE);
    const std::optional<off_t> fixed_size
        = size_fixed ? std::optional<off_t>(truncating ? 0 : info.st_size) : std::nullopt;
    auto object = std::make_shared<FileObject>(opened->fd.release(), held, std::move(record), fixed_size);
    SetLastError((existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS)) ? ERROR_ALREADY_EXISTS
                                                                                     : ERROR_SUCCESS);
    return {make_handle(std::move(object))};
}

} // namespace

HANDLE CreateFile(LPCWSTR path, DWORD access, DWORD share_mode, void*, DWORD creation, DWORD, HANDLE)
{
    if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING)
        return fail_open(ERROR_INVALID_PARAMETER);
    if (should_fail("CreateFile"))
        return fail_open(ERROR_ACCESS_DENIED);
    for (int attempt = 0; attempt < max_open_attempts; ++attempt) {
        Opened opened = open_once(path, access, share_mode, creation);
        if (!opened.again)
            return opened.handle;
    }
    return fail_open(ERROR_SHARING_VIOLATION);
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
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat info { };
    if (!file->fixed_size && fstat(file->fd, &info) != 0) {
        SetLastError(error_from_errno(errno));
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<unsigned long long>(file->fixed_size.value_or(info.st_size));
    if (size_high)
        *size_high = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size & 0xFFFFFFFF);
}

BOOL FlushFileBuffers(HANDLE handle)
{
    auto file = file_of(handle);
    if (!file)
        return FALSE;
    // The device flushes only through a handle that may write.
    if (!file->can_write()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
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

std::optional<FileIdentity> identity_of(const std::filesystem::path& host)
{
    struct stat info { };
    if (lstat(host.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity {info.st_dev, info.st_ino};
}

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL fail_from_errno()
{
    return fail(error_from_errno(errno));
}

} // namespace

BOOL DeleteFile(LPCWSTR path)
{
    if (should_fail("DeleteFile"))
        return fail(ERROR_ACCESS_DENIED);
    auto mapped = existing(path);
    if (!mapped)
        return FALSE;
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(mapped->host, error)))
        return fail(ERROR_ACCESS_DENIED);
    auto file = identity_of(mapped->host);
    if (!file)
        return fail_from_errno();
    // Under the file's guard no open of another process slips in between the check and the
    // removal.
    OpenRecord record(*file);
    if (!record.entered())
        return fail_from_errno();
    if (record.held_open())
        return fail(ERROR_SHARING_VIOLATION);
    const NameChange change;
    return ::unlink(mapped->host.c_str()) == 0 ? TRUE : fail_from_errno();
}

BOOL MoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (should_fail("MoveFile"))
        return fail(ERROR_ACCESS_DENIED);
    auto source = existing(from);
    if (!source)
        return FALSE;
    auto target = map_ce_path(view_of(to));
    if (!target)
        return FALSE;
    auto moved = identity_of(source->host);
    if (!moved)
        return fail_from_errno();
    auto replaced = target->exists ? identity_of(target->host) : std::nullopt;
    bool same = replaced == moved;
    if (target->exists && !same && !(flags & MOVEFILE_REPLACE_EXISTING))
        return fail(ERROR_ALREADY_EXISTS);
    if (same)
        replaced.reset();
    // Both guards, always taken in the same order, so that two moves between the same two
    // files in two processes cannot wait for each other.
    std::optional<OpenRecord> first;
    std::optional<OpenRecord> second;
    first.emplace(replaced ? std::min(*moved, *replaced) : *moved);
    if (replaced)
        second.emplace(std::max(*moved, *replaced));
    if (!first->entered() || (second && !second->entered()))
        return fail_from_errno();
    const bool moved_first = !replaced || *moved < *replaced;
    if ((moved_first ? *first : *second).held_open())
        return fail(ERROR_SHARING_VIOLATION);
    // The device refuses to replace a file that is open, as it refuses to delete it.
    if (replaced && (moved_first ? *second : *first).held_open())
        return fail(ERROR_ACCESS_DENIED);
    const NameChange change;
    // A rename that only changes case keeps the new case: rename onto the given name.
    if (flags & MOVEFILE_WRITE_THROUGH)
        return replace_durably(source->host, target->host) ? TRUE : fail_from_errno();
    return ::rename(source->host.c_str(), target->host.c_str()) == 0 ? TRUE : fail_from_errno();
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
