#include "platform/fs/open_record.h"

#include "platform/device_root.h"
#include "platform/fs/files.h"
#include "platform/never_destroyed.h"
#include "platform/shared_generation.h"
#include "platform/unix_socket.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The bytes of a record. An open that reads and lets others read, the most common open by far,
// announces itself on the bytes before the guard and can be refused only by those after it: it
// takes the guard and finds those free in one call, and announces itself in one more.
constexpr off_t open_byte = 0;
constexpr off_t reader_byte = 1;
constexpr off_t refuses_writers_byte = 2;
constexpr off_t guard_byte = 3;
constexpr off_t writer_byte = 4;
constexpr off_t refuses_readers_byte = 5;

bool lock(int fd, short type, off_t start, off_t length, bool wait)
{
    struct flock range { };
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Whether another open file description holds a lock on the byte; this one's own never count.
bool held_by_another(int fd, off_t byte)
{
    struct flock range { };
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

// The folder of the records of the process's root, opened once per root: every open of a file
// finds its record from there in one step. A record stays when its file is closed, so that the
// next open of the file takes it as it is, with nothing to make or remove; a record holds no
// data, only the locks of the opens that hold it.
// Handed out shared: a thread that moves to another root, or opens the folder again, closes it
// only once the look-ups begun on it are done.
class RecordFolder {
public:
    std::shared_ptr<const UniqueFd> handle()
    {
        std::lock_guard guard(lock);
        if (!folder || !folder->valid() || generation != device_root_generation())
            open_folder();
        return folder;
    }
    // The folder went (its runtime directory was removed under the process): open it again.
    std::shared_ptr<const UniqueFd> reopen()
    {
        std::lock_guard guard(lock);
        open_folder();
        return folder;
    }
    std::shared_ptr<SharedGeneration> name_changes()
    {
        std::lock_guard guard(lock);
        if (!folder || !folder->valid() || generation != device_root_generation())
            open_folder();
        return changes;
    }

private:
    void open_folder()
    {
        generation = device_root_generation();
        const fs::path path = runtime_dir() / "opens";
        ::mkdir(path.c_str(), 0700);
        folder = std::make_shared<const UniqueFd>(
            ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        changes = std::make_shared<SharedGeneration>(path / "name-changes");
    }

    std::mutex lock;
    std::uint64_t generation = 0;
    std::shared_ptr<const UniqueFd> folder;
    std::shared_ptr<SharedGeneration> changes;
};

RecordFolder& record_folder()
{
    static NeverDestroyed<RecordFolder> folder;
    return *folder;
}

// "<device>-<inode>" in lower-case hex.
struct RecordName {
    char text[2 * 2 * sizeof(std::uint64_t) + 2] = {};

    explicit RecordName(FileIdentity file)
    {
        char* const end = text + sizeof text - 1;
        char* at = std::to_chars(text, end, static_cast<std::uint64_t>(file.device), 16).ptr;
        *at++ = '-';
        std::to_chars(at, end, static_cast<std::uint64_t>(file.inode), 16);
    }
};

// A record stays once made, so the open that finds it, by far the most common, goes without
// O_CREAT: a creating open cannot finish its look-up without locking the folder.
int open_record(int folder, const RecordName& name)
{
    const int fd = ::openat(folder, name.text, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    return ::openat(folder, name.text, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int open_record_of(FileIdentity file)
{
    const RecordName name(file);
    const int fd = open_record(record_folder().handle()->get(), name);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    return open_record(record_folder().reopen()->get(), name);
}

} // namespace

OpenRecord::OpenRecord(FileIdentity file)
    : fd(open_record_of(file))
{
    take_guard();
}

OpenRecord::OpenRecord(FileIdentity file, DWORD access, DWORD share_mode)
    : fd(open_record_of(file))
    , access(access)
    , share_mode(share_mode)
{
    // Every lock another open holds lies on the byte it stands for, so a write lock on the
    // guard and the bytes after it is taken only when none of them is held. Anything else (the
    // guard busy, an open that refuses this one) is left to the checks one by one.
    const bool refused_only_after_guard = !(access & GENERIC_WRITE) && (share_mode & FILE_SHARE_READ);
    if (fd >= 0 && refused_only_after_guard
        && lock(fd, F_WRLCK, guard_byte, refuses_readers_byte + 1 - guard_byte, false)) {
        guarding = true;
        guarded = refuses_readers_byte + 1 - guard_byte;
        cleared = true;
        return;
    }
    take_guard();
}

void OpenRecord::take_guard()
{
    if (fd < 0)
        return;
    if (!lock(fd, F_WRLCK, guard_byte, 1, true)) {
        const int saved = errno;
        ::close(fd);
        fd = -1;
        errno = saved;
        return;
    }
    guarding = true;
}

OpenRecord::OpenRecord(OpenRecord&& other) noexcept
    : fd(std::exchange(other.fd, -1))
    , access(other.access)
    , share_mode(other.share_mode)
    , guarding(std::exchange(other.guarding, false))
    , guarded(other.guarded)
    , cleared(other.cleared)
{
}

OpenRecord::~OpenRecord()
{
    // Closing the descriptor drops every lock it holds, the guard's included.
    if (fd >= 0)
        ::close(fd);
}

bool OpenRecord::conflicts() const
{
    if (cleared)
        return false;
    return ((access & GENERIC_READ) && held_by_another(fd, refuses_readers_byte))
        || ((access & GENERIC_WRITE) && held_by_another(fd, refuses_writers_byte))
        || (!(share_mode & FILE_SHARE_READ) && held_by_another(fd, reader_byte))
        || (!(share_mode & FILE_SHARE_WRITE) && held_by_another(fd, writer_byte));
}

bool OpenRecord::held_open() const
{
    return held_by_another(fd, open_byte);
}

void OpenRecord::announce(DWORD access, DWORD share_mode)
{
    const bool reads = (access & GENERIC_READ) != 0;
    const bool refuses_writers = !(share_mode & FILE_SHARE_WRITE);
    lock(fd, F_RDLCK, open_byte, reads ? (refuses_writers ? 3 : 2) : 1, false);
    if (!reads && refuses_writers)
        lock(fd, F_RDLCK, refuses_writers_byte, 1, false);
    if (access & GENERIC_WRITE)
        lock(fd, F_RDLCK, writer_byte, 1, false);
    if (!(share_mode & FILE_SHARE_READ))
        lock(fd, F_RDLCK, refuses_readers_byte, 1, false);
}

bool NameChangeMark::unchanged() const
{
    return count && counter && counter == record_folder().name_changes() && counter->stable() == count;
}

NameChangeMark mark_name_changes()
{
    auto counter = record_folder().name_changes();
    auto count = counter ? counter->stable() : std::nullopt;
    return {std::move(counter), count};
}

NameChange::NameChange()
    : counter(record_folder().name_changes())
{
    if (counter)
        counter->begin_unlocked_change();
}

NameChange::~NameChange()
{
    if (counter)
        counter->end_unlocked_change();
}

void OpenRecord::settle()
{
    if (guarding && lock(fd, F_UNLCK, guard_byte, guarded, false))
        guarding = false;
}

} // namespace platform
