#pragma once

// Where the build's tools write their outputs (skinc, skintint, iconfont, demo-photos and the
// device tool's screenshot). An output name that is a link is followed to its target, which
// must be a regular file or a new name in an existing folder; a FIFO, a device, a socket or a
// folder is refused, and so is a target that is one of the tool's inputs. The file is written
// whole (platform/base/whole_file.h).

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct OutputTarget {
    // The file that is written: the output name with every link on the way followed.
    std::filesystem::path file;
    // Why the output cannot be written there ("is a FIFO", ...); empty when it can.
    std::string problem;
};

OutputTarget resolve_output_target(
    const std::filesystem::path& output, std::span<const std::filesystem::path> inputs = {});

// Checks the target and writes the bytes whole to it. Empty on success; otherwise a message
// that begins with the output name and says why nothing was written.
std::string write_output_file(const std::filesystem::path& output, std::string_view bytes,
    std::span<const std::filesystem::path> inputs = {});

} // namespace platform
