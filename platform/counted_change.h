#pragma once

// A change of state that the processes of one root share and keep copies of: made under the
// state's writers' lock and counted in its change counter, so that a reader that checks the
// counter (SharedGeneration::stable) never keeps a copy read during the change or before it.

#include "platform/shared_generation.h"
#include "platform/unix_socket.h"

#include <filesystem>
#include <string_view>

namespace platform {

class CountedChange {
public:
    // The lock is <dir>/<name>.lock and the counter <dir>/<name>.generation.
    CountedChange(const std::filesystem::path& dir, std::string_view name);
    ~CountedChange();
    CountedChange(const CountedChange&) = delete;
    CountedChange& operator=(const CountedChange&) = delete;

    // The counter's file for the readers of the state.
    static std::filesystem::path counter_file(const std::filesystem::path& dir, std::string_view name);

private:
    UniqueFd lock_fd;
    SharedGeneration generation;
};

} // namespace platform
