#include "platform/device_root.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex root_lock;
std::optional<fs::path> root_override;
// The root last seen to exist: the registry and the log ask for the root on every call, and a
// stat each time would be most of their cost.
fs::path known_root;

fs::path default_root()
{
    if (const char* env = std::getenv("CORVANE_ROOT"); env && *env)
        return env;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "corvane" / "device";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "corvane" / "device";
}

// Creates every missing component private to the user, whatever the caller's umask.
void make_private_dirs(const fs::path& path)
{
    mode_t old = umask(077);
    std::error_code error;
    fs::create_directories(path, error);
    umask(old);
}

// A directory we made ourselves: a real directory (no link), ours, and closed to others.
bool is_private_dir(const fs::path& path)
{
    struct stat info { };
    if (lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

std::string short_hash(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char buffer[17];
    std::snprintf(
        buffer, sizeof buffer, "%012llx", static_cast<unsigned long long>(hash & 0xFFFFFFFFFFFFull));
    return buffer;
}

fs::path runtime_base()
{
    if (const char* env = std::getenv("XDG_RUNTIME_DIR"); env && *env && is_private_dir(env))
        return env;
    fs::path base = fs::path("/tmp") / ("corvane-runtime-" + std::to_string(getuid()));
    make_private_dirs(base);
    if (!is_private_dir(base))
        throw std::runtime_error("runtime directory " + base.string() + " is not private to this user");
    return base;
}

} // namespace

fs::path device_root()
{
    std::lock_guard guard(root_lock);
    fs::path root = root_override ? *root_override : default_root();
    if (root != known_root) {
        if (!fs::exists(root))
            make_private_dirs(root);
        known_root = root;
    }
    return root;
}

void set_device_root(const fs::path& root)
{
    std::lock_guard guard(root_lock);
    root_override = root;
}

fs::path host_dir()
{
    fs::path dir = device_root() / ".host";
    if (!fs::exists(dir))
        make_private_dirs(dir);
    return dir;
}

fs::path runtime_dir_of(const fs::path& root)
{
    std::error_code error;
    fs::path real = fs::weakly_canonical(root, error);
    return runtime_base() / ("corvane-" + short_hash(real.string()));
}

fs::path runtime_dir()
{
    fs::path dir = runtime_dir_of(device_root());
    if (!fs::exists(dir))
        make_private_dirs(dir);
    if (!is_private_dir(dir))
        throw std::runtime_error("runtime directory " + dir.string() + " is not private to this user");
    return dir;
}

} // namespace platform
