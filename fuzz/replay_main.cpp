// Replays a stored corpus through a fuzz target, so the normal test run covers the odd files.
#include "platform/fs/host_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Hands the bytes of each file named on the command line, or found in a folder named there, to the
// linked fuzz target. The counters live in main, and replay_folder updates them by reference as it
// recurses. The target's return value is ignored, so a failure here means a file that could not be
// opened, and one is enough for exit code 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int replay_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<std::uint8_t> bytes {std::istreambuf_iterator<char>(in), {}};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

void replay_folder(const std::filesystem::path& folder, int& failures, int& count)
{
    std::error_code error;
    for (const auto& entry : platform::host_folder_entries(folder)) {
        // is_directory follows links, so without the link test a link to a parent folder could
        // recurse endlessly.
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            replay_folder(entry.path(), failures, count);
        } else if (entry.is_regular_file(error)) {
            failures += replay_file(entry.path());
            ++count;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    int failures = 0;
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(arg, error)) {
            replay_folder(arg, failures, count);
        } else {
            failures += replay_file(arg);
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return failures == 0 ? 0 : 1;
}
