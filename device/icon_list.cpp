/*
 * Holds icon handles in a vector, with a map from each name to a position in it, and stores that
 * map in a cache file. The file carries positions, not icons, so load needs a list whose icons
 * were already added in the same order as when it was saved. save and load must keep the same
 * sequence of integers and strings.
 */
#include "device/icon_list.h"

#include "foundation/buffered_writer.h"
#include "foundation/cache_encoding.h"
#include "foundation/file.h"
#include "foundation/memory_reader.h"
#include "foundation/shared_buffer.h"
#include "platform/gdi/icons.h"

namespace device {

namespace {

constexpr std::size_t cache_buffer_size = 4096;
// Far beyond any real list of names; a larger file is not read into memory.
constexpr std::size_t largest_cache = 1 << 20;

} // namespace

IconList::~IconList()
{
    // add accepts null handles too; they take up a position but leave nothing to destroy.
    for (auto icon : icons)
        if (icon)
            platform::DestroyIcon(icon);
}

// The position is the size before the push, so the first icon gets 0. Nothing is ever removed from
// the vector, which keeps stored positions valid.
platform::HICON IconList::add(platform::HICON icon, const std::u16string& name)
{
    index[name] = static_cast<int>(icons.size());
    icons.push_back(icon);
    return icon;
}

platform::HICON IconList::find(const std::u16string& name) const
{
    auto found = index.find(name);
    return found == index.end() ? nullptr : icons[static_cast<std::size_t>(found->second)];
}

bool IconList::save(foundation::Writer& writer) const
{
    if (!foundation::write_int(writer, static_cast<int>(index.size()), 4))
        return false;
    for (const auto& [name, position] : index)
        if (!foundation::write_string(writer, name) || !foundation::write_int(writer, position, 4))
            return false;
    return true;
}

bool IconList::load(foundation::Reader& reader)
{
    int count = 0;
    if (!foundation::read_int(reader, count, 4) || count < 0)
        return false;
    // With three icons held, positions 0 to 2 are accepted and 3 ends the load. Entries taken
    // before the bad one stay in the index.
    for (int i = 0; i < count; ++i) {
        std::u16string name;
        int position = 0;
        if (!foundation::read_string(reader, name) || !foundation::read_int(reader, position, 4))
            return false;
        // The icons themselves are not in the file: only a name for an icon already held can
        // take effect.
        if (position < 0 || static_cast<std::size_t>(position) >= icons.size())
            return false;
        index[name] = position;
    }
    return true;
}

bool save_icon_cache(const IconList& list, const std::u16string& path)
{
    foundation::File file(path, foundation::FileMode::write);
    if (!file.is_open())
        return false;
    foundation::BufferedWriter writer(file, cache_buffer_size);
    const bool saved = list.save(writer);
    // flush comes first in the expression so that it runs even after a failed save; either failure
    // gives false.
    return writer.flush() && saved;
}

bool load_icon_cache(IconList& list, const std::u16string& path)
{
    foundation::File file(path, foundation::FileMode::read);
    if (!file.is_open() || file.size() > largest_cache)
        return false;
    auto bytes = foundation::SharedBuffer::with_size(file.size());
    if (file.read(bytes.writable_data(), bytes.size()) != bytes.size())
        return false;
    foundation::MemoryReader reader(bytes);
    return list.load(reader);
}

} // namespace device
