#pragma once

// The opens of one file across every process of the root, as the device's sharing checks see
// them. Each file that is open has a record in the runtime directory, named after its device
// and inode, on which every open holds byte-range locks of its own open file description
// (OFD locks): one byte for "open", one for each access it has and one for each access its
// share mode refuses. An open checks the bytes that would refuse it and then takes its own,
// both under the record's guard byte, so that two opens in two processes are checked one after
// the other. The kernel drops the locks with the descriptor, so the open of a process that
// died stops counting at once. A record outlives its opens, to be taken again by the next.

#include "platform/types.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace platform {

class SharedGeneration;

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;

    auto operator<=>(const FileIdentity&) const = default;
};

class OpenRecord {
public:
    // Enters the file's record holding its guard: until settle(), no open, delete or rename of
    // the file in any process gets past its check.
    explicit OpenRecord(FileIdentity file);
    // The same, for an open with this access and share mode.
    OpenRecord(FileIdentity file, DWORD access, DWORD share_mode);
    // Whatever this holder announced stops counting.
    ~OpenRecord();
    OpenRecord(OpenRecord&& other) noexcept;
    OpenRecord(const OpenRecord&) = delete;
    OpenRecord& operator=(const OpenRecord&) = delete;

    // False when the record could not be made (errno tells why).
    bool entered() const { return fd >= 0; }

    // Whether another open of the file refuses the open this was entered for, or the open's
    // share mode refuses one of them.
    bool conflicts() const;
    // Whether another open holds the file with read or write access.
    bool held_open() const;

    // Counts this holder as an open with the access and share mode.
    void announce(DWORD access, DWORD share_mode);
    // Lets the other processes past their checks again.
    void settle();

private:
    void take_guard();

    int fd = -1;
    DWORD access = 0;
    DWORD share_mode = 0;
    bool guarding = false;
    // The bytes from the guard on that this holder locked while checking.
    off_t guarded = 1;
    // Whether taking the guard showed already that no other open refuses this one.
    bool cleared = false;
};

// The deletes and moves of files made in the processes of the root, counted while their files'
// guards are held: a mark taken before a name is looked up tells, once the guard of the file
// found is held, whether one of them may have changed what the name names since.
struct NameChangeMark {
    std::shared_ptr<SharedGeneration> counter;
    std::optional<std::uint64_t> count;

    bool unchanged() const;
};

NameChangeMark mark_name_changes();

// A delete or move, counted from its start to its end; made while holding the guards of the
// files it touches.
class NameChange {
public:
    NameChange();
    ~NameChange();
    NameChange(const NameChange&) = delete;
    NameChange& operator=(const NameChange&) = delete;

private:
    std::shared_ptr<SharedGeneration> counter;
};

} // namespace platform
