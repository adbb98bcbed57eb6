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

// Beside the build when the test runs under ctest; the user's own temporary folder otherwise.
fs::path base_folder()
{
    if (const char* build = std::getenv("CORVANE_BINARY_DIR"); build && *build)
        return fs::path(build) / "test-roots";
    return fs::temp_directory_path();
}

} // namespace

TempDeviceRoot::TempDeviceRoot()
{
    fs::path base = base_folder();
    std::error_code error;
    fs::create_directories(base, error);
    std::string pattern = (base / "root-XXXXXX").string();
    // mkdtemp makes the folder 0700: private to the user whatever the umask.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary device root under " + base.string());
    root = pattern;
    platform::set_device_root(root);
    platform::seed_device_root(root);
}

TempDeviceRoot::~TempDeviceRoot()
{
    std::error_code error;
    fs::remove_all(root, error);
}

} // namespace test_support
