/*
 * Hands the bytes to the shared whole-file writer, owner-only and without a sync.
 */
#include "platform/private_file.h"

#include "platform/base/whole_file.h"

namespace platform {

bool write_private_file(const std::filesystem::path& path, std::string_view bytes)
{
    return write_whole_file(path, bytes, 0600, Sync::none);
}

} // namespace platform
