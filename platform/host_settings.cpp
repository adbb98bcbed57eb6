#include "platform/host_settings.h"

#include "platform/device_root.h"
#include "platform/private_file.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

using Settings = std::map<std::string, std::string, std::less<>>;

struct Cache {
    std::mutex lock;
    fs::path path;
    struct timespec mtime { };
    off_t size = -1;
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

// Re-reads the file whenever another process may have changed it.
const Settings& current(Cache& c)
{
    fs::path path = host_dir() / "settings";
    struct stat info { };
    bool exists = stat(path.c_str(), &info) == 0;
    off_t size = exists ? info.st_size : -1;
    if (path != c.path || size != c.size || info.st_mtim.tv_sec != c.mtime.tv_sec
        || info.st_mtim.tv_nsec != c.mtime.tv_nsec) {
        c.values = exists ? parse(path) : Settings {};
        c.path = path;
        c.size = size;
        c.mtime = info.st_mtim;
    }
    return c.values;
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
    auto value = host_setting(key);
    if (!value || value->empty())
        return fallback;
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(value->c_str(), &end, 0);
    return (errno != 0 || *end != '\0') ? fallback : parsed;
}

bool set_host_setting(std::string_view key, std::string_view value)
{
    auto& c = cache();
    std::lock_guard guard(c.lock);
    Settings values = current(c);
    if (value.empty())
        values.erase(std::string(key));
    else
        values[std::string(key)] = std::string(value);

    std::string text;
    for (const auto& [k, v] : values)
        text += k + '=' + v + '\n';
    bool written = write_private_file(host_dir() / "settings", text);
    c.size = -2; // force a re-read on the next lookup
    return written;
}

} // namespace platform
