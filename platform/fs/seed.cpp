#include "platform/fs/seed.h"

#include "platform/fs/folder_lock.h"
#include "platform/fs/host_folder.h"
#include "platform/host_settings.h"
#include "platform/pim/demo_pim.h"
#include "platform/private_file.h"
#include "platform/registry/registry_seed.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// One part of a fresh root: the folders it makes empty, and the folder of the installed data
// it copies, with everything in it, to a place in the root. New installed files (language
// files, the help, the demo device) come as new parts.
struct SeedPart {
    const char* name;
    std::vector<const char*> folders;
    const char* data_folder = nullptr;
    const char* root_folder = nullptr;
    // Registry values of the installed data, applied when the root's registry is next opened.
    const char* registry_seed = nullptr;
    // Fills the root's stores from the installed data, once the files are laid out.
    void (*fill)(const fs::path& root) = nullptr;
    // Host settings of the installed data, added where the root has none of its own.
    const char* host_settings = nullptr;
};

void seed_demo_device_pim(const fs::path& root)
{
    std::error_code error;
    fs::create_directories(root / ".host", error);
    seed_demo_pim(root, installed_data_dir() / "device" / "photos");
}

const std::vector<SeedPart>& seed_parts()
{
    static const std::vector<SeedPart> parts {
        {"folders",
            {"Program Files/Corvane", "Windows/Start Menu/Programs", "Windows/StartUp", "My Documents",
                "Temp"}},
        {"skins", {}, "skins/bin", "Program Files/Corvane/skins/bin"},
        {"languages", {}, "languages", "Program Files/Corvane"},
        {"help", {}, "help", "Program Files/Corvane"},
        {demo_device_part, {}, "device/files", "", "device/registry.txt", seed_demo_device_pim,
            "device/settings.txt"},
    };
    return parts;
}

// Roots laid out before the parts had names carry the mark "1" for the folders.
constexpr const char* first_mark = "1";

std::mutex seed_lock;
std::set<fs::path> seeded_roots;

fs::path mark_of(const fs::path& root)
{
    return root / ".host" / "seeded";
}

std::set<std::string> parts_done(const fs::path& root)
{
    std::ifstream in(mark_of(root));
    std::set<std::string> done;
    for (std::string line; std::getline(in, line);)
        done.insert(line == first_mark ? "folders" : line);
    return done;
}

void write_mark(const fs::path& root, const std::set<std::string>& done)
{
    std::string text;
    for (const auto& name : done)
        text += name + "\n";
    std::error_code error;
    fs::create_directories(mark_of(root).parent_path(), error);
    write_private_file(mark_of(root), text);
}

void copy_missing_files(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::create_directories(to, error);
    for (const auto& entry : host_folder_entries(from)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory(error) && !entry.is_symlink(error))
            copy_missing_files(entry.path(), target);
        else if (entry.is_regular_file(error)
            && fs::copy_file(entry.path(), target, fs::copy_options::skip_existing, error))
            // A copy keeps the installed file's mode, which others may read.
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, error);
    }
}

void lay_out(const fs::path& root, const SeedPart& part)
{
    std::error_code error;
    for (const char* folder : part.folders)
        fs::create_directories(root / folder, error);
    if (part.data_folder)
        copy_missing_files(installed_data_dir() / part.data_folder, root / part.root_folder);
    if (part.registry_seed) {
        fs::create_directories(root / ".host", error);
        fs::copy_file(installed_data_dir() / part.registry_seed, root / ".host" / registry_seed_file,
            fs::copy_options::skip_existing, error);
        fs::permissions(
            root / ".host" / registry_seed_file, fs::perms::owner_read | fs::perms::owner_write, error);
    }
    if (part.fill)
        part.fill(root);
    if (part.host_settings) {
        fs::create_directories(root / ".host", error);
        seed_host_settings(root / ".host", installed_data_dir() / part.host_settings);
    }
}

} // namespace

fs::path installed_data_dir()
{
    if (const char* env = std::getenv("CORVANE_DATA_DIR"); env && *env)
        return env;
    return CORVANE_INSTALLED_DATA_DIR;
}

bool seed_device_root(const fs::path& root)
{
    std::lock_guard guard(seed_lock);
    if (seeded_roots.count(root))
        return false;
    // The programs of a root start together (the daemon, the home screen, the device tool):
    // one lays the root out while the others wait here and then find every part done, so that
    // nothing is added to the root's stores twice.
    FolderLock laying_out(root);
    auto done = parts_done(root);
    const bool fresh = done.empty();
    // Whatever the caller's umask, nothing of the root is open to other users.
    mode_t old = umask(077);
    for (const auto& part : seed_parts()) {
        if (done.insert(part.name).second) {
            lay_out(root, part);
            // Marked at once: a process that dies midway leaves the parts it finished done.
            write_mark(root, done);
        }
    }
    umask(old);
    seeded_roots.insert(root);
    return fresh;
}

void skip_seed_part(const fs::path& root, const std::string& part)
{
    std::lock_guard guard(seed_lock);
    FolderLock laying_out(root);
    auto done = parts_done(root);
    if (done.insert(part).second)
        write_mark(root, done);
}

void mark_device_root_seeded(const fs::path& root)
{
    std::lock_guard guard(seed_lock);
    FolderLock laying_out(root);
    std::set<std::string> done;
    for (const auto& part : seed_parts())
        done.insert(part.name);
    write_mark(root, done);
    seeded_roots.insert(root);
}

} // namespace platform
