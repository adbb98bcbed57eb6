#pragma once

// Host files written whole, so that after a power cut a name holds either its old file or the
// whole new one: the bytes go to a new file beside the target and are synced, the new file is
// renamed over the target, and the folder is synced so that the rename itself is on storage.
// A sync that fails makes the save fail with the old file in place. The failure switches
// "fsync" and "fsync.folder" make the two syncs fail.

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace platform {

// fsync of a file's data; false with errno.
bool sync_file_data(int fd);

// fsync of a folder, which puts the names made, renamed or removed in it on storage.
bool sync_folder(const std::filesystem::path& folder);

// Renames `from` over `to` (both on one file system) and syncs the folders involved. When a
// sync fails the rename is undone, so that `to` holds its old file again (and `from` the new
// one); false then, with errno.
bool replace_durably(const std::filesystem::path& from, const std::filesystem::path& to);

enum class Sync {
    // Data and folder synced: the file survives a power cut.
    to_storage,
    // Only replaced in one step: for runtime state that no power cut needs to keep.
    none,
};

// Writes the bytes whole over the path, or makes it; a link at the path is replaced, never
// written through. The file gets the mode, less the umask. False with errno; nothing is left
// behind then, and the old file stays.
bool write_whole_file(
    const std::filesystem::path& path, std::string_view bytes, mode_t mode, Sync sync = Sync::to_storage);

} // namespace platform
