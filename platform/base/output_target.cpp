#include "platform/base/output_target.h"

#include "platform/base/whole_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// As the kernel follows links, so that a loop ends.
constexpr int max_links = 40;

std::string not_a_file(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return "is a folder, not a file";
    if (S_ISFIFO(info.st_mode))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(info.st_mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

OutputTarget refused(std::string problem, const fs::path& followed, const fs::path& output)
{
    if (followed != output)
        problem = "leads to " + followed.string() + ", which " + problem;
    return {{}, std::move(problem)};
}

} // namespace

OutputTarget resolve_output_target(const fs::path& output, std::span<const fs::path> inputs)
{
    if (output.empty() || !output.has_filename())
        return {{}, "names a folder, not a file"};
    fs::path file = output;
    for (int links = 0;; ++links) {
        struct stat info { };
        if (::lstat(file.c_str(), &info) != 0) {
            if (errno != ENOENT)
                return refused(std::strerror(errno), file, output);
            fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
            struct stat folder_info { };
            if (::stat(folder.c_str(), &folder_info) != 0 || !S_ISDIR(folder_info.st_mode))
                return refused("is in a folder that does not exist", file, output);
            break;
        }
        if (S_ISREG(info.st_mode))
            break;
        if (!S_ISLNK(info.st_mode))
            return refused(not_a_file(info), file, output);
        std::error_code error;
        fs::path target = fs::read_symlink(file, error);
        if (error || links == max_links)
            return refused("is a link that cannot be followed", file, output);
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    for (const fs::path& input : inputs) {
        std::error_code error;
        if (fs::equivalent(input, file, error))
            return refused(
                "is the input " + input.string() + "; the output must be another file", file, output);
    }
    return {file, {}};
}

std::string write_output_file(
    const fs::path& output, std::string_view bytes, std::span<const fs::path> inputs)
{
    OutputTarget target = resolve_output_target(output, inputs);
    if (!target.problem.empty())
        return output.string() + ": " + target.problem;
    if (!write_whole_file(target.file, bytes, 0666))
        return output.string() + ": cannot be written: " + std::strerror(errno);
    return {};
}

} // namespace platform
