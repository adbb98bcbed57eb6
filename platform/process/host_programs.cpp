/*
 * Builds a list of candidate paths for a binary and returns the first that is an executable
 * regular file. The environment override comes first, then the running program's folder, then the
 * build tree.
 */
#include "platform/process/host_programs.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Directories can pass the X_OK check too, hence the test for a regular file.
bool is_executable(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<fs::path> find_host_program(std::string_view name)
{
    // For example, "my-tool" is looked up as CORVANE_MY_TOOL_BIN.
    std::string variable = "CORVANE_";
    for (char c : name)
        variable += static_cast<char>(c == '-' ? '_' : std::toupper(static_cast<unsigned char>(c)));
    variable += "_BIN";
    std::vector<fs::path> candidates;
    if (const char* named = std::getenv(variable.c_str()); named && *named)
        candidates.emplace_back(named);
    std::error_code error;
    auto self = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        candidates.push_back(self.parent_path() / name);
    if (const char* build = std::getenv("CORVANE_BINARY_DIR"); build && *build) {
        candidates.push_back(fs::path(build) / "tools" / name / name);
        candidates.push_back(fs::path(build) / name);
    }
    // An override that names no executable file is passed over, and the search goes on.
    for (const auto& candidate : candidates)
        if (is_executable(candidate))
            return candidate;
    return std::nullopt;
}

} // namespace platform
