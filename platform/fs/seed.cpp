#include "platform/fs/seed.h"

#include <fstream>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* skeleton[] = {
    "Program Files/Corvane",
    "Windows/Start Menu/Programs",
    "Windows/StartUp",
    "My Documents",
    "Temp",
};

std::mutex seed_lock;
std::set<fs::path> seeded_roots;

} // namespace

void seed_device_root(const fs::path& root)
{
    std::lock_guard guard(seed_lock);
    if (seeded_roots.count(root))
        return;
    fs::path mark = root / ".host" / "seeded";
    std::error_code error;
    if (!fs::exists(mark, error)) {
        mode_t old = umask(077);
        for (const char* folder : skeleton)
            fs::create_directories(root / folder, error);
        fs::create_directories(mark.parent_path(), error);
        std::ofstream(mark) << "1\n";
        umask(old);
    }
    seeded_roots.insert(root);
}

} // namespace platform
