#include "support/temp_device_root.h"

#include "platform/device_root.h"
#include "platform/fs/seed.h"
#include "support/test_run.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Inside the test run's folder, or else beside the running binary; never in a folder shared
// with other users.
fs::path base_folder()
{
    if (fs::path run = TestRun::folder(); !run.empty())
        return run;
    std::error_code error;
    fs::path binary = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::temp_directory_path(error) : binary.parent_path() / "test-roots";
}

// The roots alive now, innermost last: the process goes back to the one before when a root
// ends, so that nothing is left pointing at a removed folder.
std::mutex roots_lock;
std::vector<const fs::path*> live_roots;

} // namespace

TempDeviceRoot::TempDeviceRoot(RootContents contents)
{
    fs::path base = base_folder();
    std::error_code error;
    fs::create_directories(base, error);
    std::string pattern = (base / "root-XXXXXX").string();
    // mkdtemp makes the folder 0700: private to the user whatever the umask.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary device root under " + base.string());
    root = pattern;
    if (contents == RootContents::empty)
        platform::mark_device_root_seeded(root);
    else if (contents == RootContents::seeded)
        platform::skip_seed_part(root, platform::demo_device_part);
    {
        std::lock_guard guard(roots_lock);
        live_roots.push_back(&root);
    }
    platform::set_device_root(root);
    platform::seed_device_root(root);
}

TempDeviceRoot::~TempDeviceRoot()
{
    {
        std::lock_guard guard(roots_lock);
        live_roots.erase(std::remove(live_roots.begin(), live_roots.end(), &root), live_roots.end());
        if (!live_roots.empty())
            platform::set_device_root(*live_roots.back());
        else if (const char* fallback = std::getenv("CORVANE_ROOT"); fallback && *fallback)
            platform::set_device_root(fallback);
    }
    std::error_code error;
    // The sockets and locks of the root's programs go with it; its real path is found while
    // it still exists.
    try {
        fs::remove_all(platform::runtime_dir_of(root), error);
    } catch (const std::exception&) {
        // A runtime base that is not private was never used for this root either.
    }
    fs::remove_all(root, error);
}

} // namespace test_support
