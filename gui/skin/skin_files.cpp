/*
 * Reads whole skin and language files into memory through File.
 */
#include "gui/skin/skin_files.h"

#include "foundation/file.h"
#include "foundation/text_file.h"

namespace gui {

ReadResult read_whole_file(const std::u16string& path, std::vector<std::uint8_t>& out)
{
    foundation::File file(path, foundation::FileMode::read);
    if (!file.is_open()) {
        out.clear();
        return ReadResult::missing;
    }
    // The buffer keeps its full size after a short read, so callers must look at the result and
    // not at the size. An empty file needs no read and counts as ok.
    out.assign(file.size(), 0);
    if (!out.empty() && file.read(out.data(), out.size()) != out.size())
        return ReadResult::short_read;
    return ReadResult::ok;
}

bool read_language_text(const std::u16string& path, std::u16string& out)
{
    foundation::File file(path, foundation::FileMode::read);
    if (!file.is_open())
        return false;
    out = foundation::read_text_wide(file, file.size());
    return true;
}

} // namespace gui
