/*
 * Makes a fresh temporary directory the device root, through the environment and the platform
 * call, and deletes it on destruction.
 */
#include "bench/support/private_root.h"

#include "platform/device_root.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace bench {

PrivateRoot::PrivateRoot(Display display)
{
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "corvane-bench-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern then names the created directory.
    if (error || !mkdtemp(pattern.data()))
        return;
    root = pattern;
    setenv("CORVANE_ROOT", pattern.c_str(), 1);
    if (display == Display::headless)
        setenv("CORVANE_DISPLAY", "headless", 1);
    platform::set_device_root(root);
}

PrivateRoot::~PrivateRoot()
{
    // Root stays empty when construction failed; returning here leaves the runtime directory
    // alone.
    if (root.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(platform::runtime_dir(), error);
    std::filesystem::remove_all(root, error);
}

} // namespace bench
