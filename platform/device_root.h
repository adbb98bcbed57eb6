#pragma once

// The device root: the host directory that stands for the phone's file system, and the
// private runtime directory beside it where sockets and locks live.

#include <filesystem>

namespace platform {

// CORVANE_ROOT, or $XDG_DATA_HOME/corvane/device (~/.local/share/corvane/device). Created
// private to the user (0700) when missing.
std::filesystem::path device_root();

// Points this process at another root (tests give each case its own).
void set_device_root(const std::filesystem::path& root);

// <root>/.host: host state that CE paths never reach.
std::filesystem::path host_dir();

// $XDG_RUNTIME_DIR/corvane-<hash of the root's real path>, mode 0700. Without
// XDG_RUNTIME_DIR, a 0700 directory of our own under /tmp whose owner and mode are checked.
std::filesystem::path runtime_dir();

// Where the runtime directory of a root lies, whether or not it exists; nothing is made but
// the per-user base. The root must still exist for its real path to be found.
std::filesystem::path runtime_dir_of(const std::filesystem::path& root);

} // namespace platform
