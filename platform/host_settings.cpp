#include "platform/host_settings.h"

#include "platform/base/whole_file.h"
#include "platform/device_root.h"
#include "platform/shared_generation.h"
#include "platform/unix_socket.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

using Settings = std::map<std::string, std::string, std::less<>>;

// The settings of the current root as last read, with the count of changes they were read at.
// Every writer counts its change, so a lookup while nothing changed reads memory only: the
// frame asks for the screen's settings many times a frame.
struct Cache {
    std::mutex lock;
    std::uint64_t root_generation = 0;
    fs::path path;
    std::shared_ptr<SharedGeneration> generation;
    std::optional<std::uint64_t> read_at;
    Settings values;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

Settings parse(const fs::path& path)
{
    Settings values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos || line.empty() || line[0] == '#')
            continue;
        values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

void follow_root(Cache& c)
{
    const std::uint64_t root_generation = device_root_generation();
    if (c.generation && root_generation == c.root_generation)
        return;
    fs::path path = host_dir() / "settings";
    c.root_generation = root_generation;
    if (c.generation && path == c.path)
        return;
    c.path = path;
    c.generation = std::make_shared<SharedGeneration>(fs::path(path).replace_filename("settings.generation"));
    c.read_at.reset();
}

// Reads the file again whenever another process may have changed it.
const Settings& current(Cache& c)
{
    follow_root(c);
    const auto stamp = c.generation->stable();
    if (!stamp || stamp != c.read_at) {
        std::error_code error;
        c.values = fs::exists(c.path, error) ? parse(c.path) : Settings {};
        c.read_at = stamp;
    }
    return c.values;
}

// Holds the writers' lock of the settings file: each writer reads, changes and replaces the
// whole file, and two at once would lose one of the changes.
class WriterLock {
public:
    explicit WriterLock(const fs::path& settings)
        : fd(open(fs::path(settings).replace_filename("settings.lock").c_str(),
            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        if (fd.valid())
            while (flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) { }
    }

private:
    UniqueFd fd;
};

bool write_settings(const fs::path& path, const Settings& values)
{
    std::string text;
    for (const auto& [k, v] : values)
        text += k + '=' + v + '\n';
    // A setting the user made must survive a power cut: the file is synced, and so is its folder.
    return write_whole_file(path, text, 0600);
}

} // namespace

std::optional<std::string> host_setting(std::string_view key)
{
    auto& c = cache();
    std::lock_guard guard(c.lock);
    const auto& values = current(c);
    auto found = values.find(key);
    if (found == values.end())
        return std::nullopt;
    return found->second;
}

std::string host_setting_or(std::string_view key, std::string_view fallback)
{
    auto value = host_setting(key);
    return value ? *value : std::string(fallback);
}

long long host_setting_int(std::string_view key, long long fallback)
{
    auto& c = cache();
    std::lock_guard guard(c.lock);
    const auto& values = current(c);
    auto found = values.find(key);
    if (found == values.end() || found->second.empty())
        return fallback;
    const std::string& value = found->second;
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(value.c_str(), &end, 0);
    return (errno != 0 || *end != '\0') ? fallback : parsed;
}

bool set_host_settings(std::initializer_list<std::pair<std::string_view, std::string_view>> changes)
{
    auto& c = cache();
    std::lock_guard guard(c.lock);
    follow_root(c);
    WriterLock writers(c.path);
    // Read afresh under the lock: the kept copy may lag behind a writer that just finished.
    std::error_code error;
    Settings values = fs::exists(c.path, error) ? parse(c.path) : Settings {};
    for (const auto& [key, value] : changes) {
        if (value.empty())
            values.erase(std::string(key));
        else
            values[std::string(key)] = std::string(value);
    }

    c.generation->begin_change();
    bool written = write_settings(c.path, values);
    c.generation->end_change();
    return written;
}

bool set_host_setting(std::string_view key, std::string_view value)
{
    return set_host_settings({{key, value}});
}

bool seed_host_settings(const fs::path& host_folder, const fs::path& defaults)
{
    const fs::path path = host_folder / "settings";
    WriterLock writers(path);
    std::error_code error;
    Settings values = fs::exists(path, error) ? parse(path) : Settings {};
    bool added = false;
    for (auto& [key, value] : parse(defaults))
        added = values.emplace(key, std::move(value)).second || added;
    if (!added)
        return true;
    // Processes that already read the settings of this root must see the new ones.
    SharedGeneration generation(fs::path(path).replace_filename("settings.generation"));
    generation.begin_change();
    const bool written = write_settings(path, values);
    generation.end_change();
    return written;
}

HostSettingsStamp HostSettingsStamp::now()
{
    auto& c = cache();
    std::lock_guard guard(c.lock);
    follow_root(c);
    HostSettingsStamp stamp;
    stamp.root_generation = c.root_generation;
    stamp.generation = c.generation;
    stamp.count = c.generation->stable();
    return stamp;
}

[[gnu::hot]] bool HostSettingsStamp::current() const
{
    return count && device_root_generation() == root_generation && generation->stable() == count;
}

} // namespace platform
