#pragma once

// The device root: the host directory that stands for the phone's file system, and the
// private runtime directory beside it where sockets and locks live.

#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

// CORVANE_ROOT, or $XDG_DATA_HOME/corvane/device (~/.local/share/corvane/device). Created
// private to the user (0700) and laid out from the installed data on first use.
std::filesystem::path device_root();

// The root a process uses when nobody points it elsewhere; nothing is made.
std::filesystem::path default_device_root();

// Points this process at another root (tests give each case its own).
void set_device_root(const std::filesystem::path& root);

// Why the directory cannot serve as a device root ("is not a directory", "cannot be reached:
// Permission denied"), or an empty text when it can. A missing root is made.
std::string device_root_problem(const std::filesystem::path& root);

// The first step of a program: when the root it would use cannot serve, says why on stderr in
// one line and ends the process with exit code 1. Later, a root that fails makes the host calls
// that use it fail, as the device's calls fail.
void require_usable_device_root();
// A number that changes whenever set_device_root is called, so that state kept for one root
// can be checked without building the root's path. The environment that names the default
// root is read as the process found it.
std::uint64_t device_root_generation();

// <root>/.host: host state that CE paths never reach.
std::filesystem::path host_dir();

// $XDG_RUNTIME_DIR/corvane-<hash of the root's real path>, mode 0700. Without
// XDG_RUNTIME_DIR, a 0700 directory of our own under $TMPDIR or /tmp whose owner and mode are
// checked. When that directory is not private the process says why on stderr and ends with
// exit code 1: it cannot meet its other processes safely anywhere else. The first use in a
// process removes the runtime directories of roots that no longer exist.
std::filesystem::path runtime_dir();

// Where the runtime directory of a root lies, whether or not it exists; nothing is made but
// the per-user base. The root must still exist for its real path to be found. Throws
// std::runtime_error when the per-user base is not private.
std::filesystem::path runtime_dir_of(const std::filesystem::path& root);

// The file in each runtime directory that names the real path of its root.
inline constexpr const char* runtime_root_record = "root";

} // namespace platform
