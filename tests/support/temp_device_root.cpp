#include "support/temp_device_root.h"

#include "platform/device_root.h"
#include "platform/fs/seed.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Beside the build: under CORVANE_BINARY_DIR, or else beside the running binary, never in a
// folder shared with other users.
fs::path base_folder()
{
    if (const char* build = std::getenv("CORVANE_BINARY_DIR"); build && *build)
        return fs::path(build) / "test-roots";
    std::error_code error;
    fs::path binary = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::temp_directory_path() : binary.parent_path() / "test-roots";
}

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
    platform::set_device_root(root);
    platform::seed_device_root(root);
}

TempDeviceRoot::~TempDeviceRoot()
{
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
