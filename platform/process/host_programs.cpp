/*
 * Finds a host binary by trying places in order and returning the first that is an executable
 * file. The environment variable comes first, then the running program's folder, then two places
 * in the build tree. If none fits, the places are reported once per name in a process.
 */
#include "platform/process/host_programs.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool is_executable(const fs::path& path)
{
    // Directories can pass the execute test as well, hence the check for a regular file.
    std::error_code error;
    return fs::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

// "wakeward" gives CORVANE_WAKEWARD_BIN; a dash in the name becomes an underscore.
std::string variable_of(std::string_view name)
{
    std::string variable = "CORVANE_";
    for (char c : name)
        variable += static_cast<char>(c == '-' ? '_' : std::toupper(static_cast<unsigned char>(c)));
    return variable + "_BIN";
}

std::vector<fs::path> candidates_of(std::string_view name, const std::string& variable)
{
    std::vector<fs::path> candidates;
    // A variable that names no executable does not end the search: the later places are still
    // tried.
    if (const char* named = std::getenv(variable.c_str()); named && *named)
        candidates.emplace_back(named);
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        candidates.push_back(self.parent_path() / name);
    const fs::path build = CORVANE_BUILD_TREE;
    candidates.push_back(build / name);
    candidates.push_back(build / "tools" / name / name);
    return candidates;
}

void say_missing(std::string_view name, const std::string& variable, const std::vector<fs::path>& looked_at)
{
    static std::mutex lock;
    static std::set<std::string, std::less<>> said;
    std::lock_guard guard(lock);
    if (!said.emplace(name).second)
        return;
    // The variable's name leads the list, so the message shows what to set even when it is unset.
    std::string places = variable;
    for (const auto& place : looked_at)
        places += ", " + place.string();
    std::fprintf(stderr, "%s: the host program %.*s is in none of %s; what it runs cannot start\n",
        program_invocation_short_name, static_cast<int>(name.size()), name.data(), places.c_str());
}

} // namespace

std::optional<fs::path> find_host_program(std::string_view name)
{
    const std::string variable = variable_of(name);
    const auto candidates = candidates_of(name, variable);
    for (const auto& candidate : candidates)
        if (is_executable(candidate))
            return candidate;
    say_missing(name, variable, candidates);
    return std::nullopt;
}

} // namespace platform
