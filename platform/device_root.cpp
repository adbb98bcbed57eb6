#include "platform/device_root.h"

#include "platform/fs/host_folder.h"
#include "platform/fs/seed.h"
#include "platform/private_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::mutex root_lock;
std::optional<fs::path> root_override;
std::atomic<std::uint64_t> root_generation = 0;
// The root last seen to exist: the registry and the log ask for the root on every call, and a
// stat each time would be most of their cost.
fs::path known_root;

// Creates every missing component private to the user, whatever the caller's umask.
std::error_code make_private_dirs(const fs::path& path)
{
    mode_t old = umask(077);
    std::error_code error;
    fs::create_directories(path, error);
    umask(old);
    return error;
}

// Why a directory is not one we made ourselves (a real directory, no link, ours and closed to
// others); empty when it is.
std::string private_dir_problem(const fs::path& path)
{
    struct stat info { };
    if (lstat(path.c_str(), &info) != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    if (S_ISLNK(info.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return "is not a directory";
    if (info.st_uid != getuid())
        return "belongs to user " + std::to_string(info.st_uid) + ", not to this user ("
            + std::to_string(getuid()) + ")";
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return std::string("is open to other users (mode ") + mode + ")";
    }
    return {};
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

fs::path temporary_base()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

fs::path runtime_base()
{
    if (const char* env = std::getenv("XDG_RUNTIME_DIR"); env && *env && private_dir_problem(env).empty())
        return env;
    fs::path base = temporary_base() / ("corvane-runtime-" + std::to_string(getuid()));
    make_private_dirs(base);
    if (auto problem = private_dir_problem(base); !problem.empty())
        throw std::runtime_error("the runtime directory " + base.string() + " " + problem
            + "; set XDG_RUNTIME_DIR to a directory of your own with mode 0700");
    return base;
}

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runtime directories of roots removed while their programs were killed would otherwise pile
// up in the per-user base. A directory without a record may be one that another process is
// making at this moment, so it stays.
void remove_runtime_dirs_of_missing_roots(const fs::path& base, const fs::path& own)
{
    std::error_code error;
    for (const auto& entry : host_folder_entries(base)) {
        const fs::path& dir = entry.path();
        if (dir == own || dir.filename().string().rfind("corvane-", 0) != 0
            || !private_dir_problem(dir).empty())
            continue;
        std::string root = read_text(dir / runtime_root_record);
        std::error_code missing;
        if (root.empty() || fs::exists(root, missing) || missing)
            continue;
        fs::remove_all(dir, error);
    }
}

// Once per process and runtime directory: names the root in it, then sweeps its siblings.
void prepare_runtime_dir(const fs::path& dir, const fs::path& root, bool made)
{
    static std::mutex lock;
    static std::set<fs::path> prepared;
    std::lock_guard guard(lock);
    if (!made && prepared.count(dir))
        return;
    prepared.insert(dir);
    std::error_code error;
    std::string real = fs::weakly_canonical(root, error).string();
    if (read_text(dir / runtime_root_record) != real)
        write_private_file(dir / runtime_root_record, real);
    remove_runtime_dirs_of_missing_roots(dir.parent_path(), dir);
}

fs::path private_runtime_dir()
{
    fs::path root = device_root();
    fs::path dir = runtime_dir_of(root);
    std::error_code error;
    bool made = !fs::exists(dir, error) && !error;
    if (made)
        make_private_dirs(dir);
    if (auto problem = private_dir_problem(dir); !problem.empty())
        throw std::runtime_error("the runtime directory " + dir.string() + " " + problem);
    prepare_runtime_dir(dir, root, made);
    return dir;
}

// The root asked for, or the user's own; under root_lock.
fs::path chosen_root()
{
    return root_override ? *root_override : default_device_root();
}

} // namespace

fs::path default_device_root()
{
    if (const char* env = std::getenv("CORVANE_ROOT"); env && *env)
        return env;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return fs::path(data) / "corvane" / "device";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "corvane" / "device";
}

fs::path device_root()
{
    std::lock_guard guard(root_lock);
    fs::path root = chosen_root();
    if (root != known_root) {
        // A root that cannot be reached is left as it is: the calls that use it fail.
        std::error_code error;
        if (!fs::exists(root, error) && !error)
            make_private_dirs(root);
        seed_device_root(root);
        known_root = root;
    }
    return root;
}

void set_device_root(const fs::path& root)
{
    std::lock_guard guard(root_lock);
    root_override = root;
    root_generation.fetch_add(1, std::memory_order_acq_rel);
}

[[gnu::hot]] std::uint64_t device_root_generation()
{
    return root_generation.load(std::memory_order_acquire);
}

std::string device_root_problem(const fs::path& root)
{
    std::error_code error;
    const bool there = fs::exists(root, error);
    if (error)
        return "cannot be reached: " + error.message();
    if (!there && (error = make_private_dirs(root)))
        return "cannot be made: " + error.message();
    if (!fs::is_directory(root, error))
        return "is not a directory";
    if (access(root.c_str(), W_OK | X_OK) != 0)
        return std::string("cannot be written: ") + std::strerror(errno);
    fs::path host = root / ".host";
    if (fs::exists(host, error) && !fs::is_directory(host, error))
        return "holds a file .host where its host folder belongs";
    return {};
}

void require_usable_device_root()
{
    fs::path root;
    {
        std::lock_guard guard(root_lock);
        root = chosen_root();
    }
    if (auto problem = device_root_problem(root); !problem.empty()) {
        std::fprintf(
            stderr, "%s: device root %s %s\n", program_invocation_short_name, root.c_str(), problem.c_str());
        std::exit(1);
    }
}

fs::path host_dir()
{
    fs::path dir = device_root() / ".host";
    std::error_code error;
    if (!fs::exists(dir, error) && !error)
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
    try {
        return private_runtime_dir();
    } catch (const std::runtime_error& refused) {
        // Sockets and locks in a directory others can reach would let them pose as our own
        // processes; without a private one the program cannot run safely, so it stops at once.
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, refused.what());
        _exit(1);
    }
}

} // namespace platform
