#include "support/test_run.h"

#include "platform/device_root.h"
#include "platform/fs/host_folder.h"
#include "support/temp_device_root.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

namespace {

constexpr const char* run_variable = "CORVANE_TEST_RUN";

// Beside the build, never in a folder shared with other users.
fs::path base_folder()
{
    std::error_code error;
    fs::path binary = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::temp_directory_path(error) : binary.parent_path() / "test-roots";
}

// What a developer's shell may carry would change what the tests see: another device root, a
// failure switch, a display server to open real windows on.
void clear_inherited_settings()
{
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        if (text.rfind("CORVANE_", 0) == 0)
            names.push_back(text.substr(0, text.find('=')));
    }
    for (const auto& name : names)
        unsetenv(name.c_str());
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

void set_path(const char* name, const fs::path& value)
{
    setenv(name, value.c_str(), 1);
}

} // namespace

TestRun::TestRun()
{
    std::error_code error;
    if (const char* inherited = std::getenv(run_variable);
        inherited && *inherited && fs::is_directory(inherited, error)) {
        path = inherited;
        return;
    }
    clear_inherited_settings();
    const fs::path base = base_folder();
    fs::create_directories(base, error);
    std::string pattern = (base / "run-XXXXXX").string();
    // mkdtemp makes the folder 0700: private to the user whatever the umask.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make the test run's folder under " + base.string());
    path = pattern;
    owned = true;
    const fs::path home = path / "home";
    fs::create_directories(home, error);
    set_path("HOME", home);
    set_path("XDG_DATA_HOME", home / ".local" / "share");
    set_path("XDG_CONFIG_HOME", home / ".config");
    set_path("XDG_CACHE_HOME", home / ".cache");
    set_path("XDG_STATE_HOME", home / ".local" / "state");
    set_path("CORVANE_ROOT", path / "root");
    setenv("CORVANE_DISPLAY", "headless", 1);
    set_path(run_variable, path);
}

TestRun::~TestRun()
{
    if (!owned)
        return;
    std::error_code error;
    // Roots that a killed child or a death test left behind still have runtime directories;
    // their real paths are found while they exist.
    for (const auto& entry : platform::host_folder_entries(path)) {
        try {
            if (entry.is_directory(error) && entry.path().filename() != "home")
                fs::remove_all(platform::runtime_dir_of(entry.path()), error);
        } catch (const std::exception&) {
            // A runtime base that is not private was never used for these roots either.
        }
    }
    fs::remove_all(path, error);
}

fs::path TestRun::folder()
{
    const char* run = std::getenv(run_variable);
    return run ? fs::path(run) : fs::path();
}

fs::path TestRun::default_root() const
{
    return path / "home" / ".local" / "share" / "corvane";
}

RootForEveryTest::RootForEveryTest() = default;
RootForEveryTest::~RootForEveryTest() = default;

void RootForEveryTest::OnTestStart(const ::testing::TestInfo&)
{
    root = std::make_unique<TempDeviceRoot>();
}

void RootForEveryTest::OnTestEnd(const ::testing::TestInfo&)
{
    root.reset();
}

} // namespace test_support
