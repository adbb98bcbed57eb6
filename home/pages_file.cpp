/*
 * Loads the icons of the home pages from a file and writes them back. On load the bytes are
 * decoded into records, and the caller's maker turns each record into an icon for the grid.
 * Records that yield no icon are kept, and a save appends them after the grid's own. A load that
 * finds the file unreadable sets a flag that blocks saving until another load clears it.
 */
#include "home/pages_file.h"

#include "foundation/atomic_file_writer.h"
#include "foundation/buffered_writer.h"
#include "foundation/cache_encoding.h"
#include "foundation/file.h"
#include "foundation/file_info.h"
#include "foundation/log.h"
#include "foundation/memory_reader.h"
#include "foundation/shared_buffer.h"
#include "gui/skin/pelkor.h"
#include "home/icon_page.h"

#include <utility>

namespace home {

namespace {

constexpr std::size_t write_buffer_bytes = 4096;

bool read_record(foundation::Reader& reader, PageRecord& record)
{
    // The reads run in file order and stop at the first that fails, so a false result can leave
    // the record half filled; the caller drops it then.
    return foundation::read_int(reader, record.page, 4) && foundation::read_string(reader, record.kind)
        && foundation::read_string(reader, record.parameter);
}

void log_record(const PageRecord& record)
{
    if (record.kind == u"plus" || record.kind == u"task" || record.kind == u"setting")
        return;
    foundation::get_log() << "Load pages : " << record.kind << " " << record.parameter << "\n";
}

} // namespace

bool PagesFile::save_kept(foundation::Writer& writer) const
{
    for (const PageRecord& record : kept)
        if (!save_icon_record(writer, record.page, record.kind, record.parameter))
            return false;
    return true;
}

bool decode_page_records(foundation::Reader& reader, std::vector<PageRecord>& records)
{
    // A count of zero or below reads no records and still gives true.
    int count = 0;
    if (!foundation::read_int(reader, count, 4))
        return false;
    // The count comes from the file: the records are read one by one until it is reached or
    // the bytes end, never reserved ahead.
    for (int i = 0; i < count; ++i) {
        PageRecord record;
        if (!read_record(reader, record))
            return false;
        records.push_back(std::move(record));
    }
    return true;
}

std::vector<PageRecord> place_page_records(
    IconPage& grid, const std::vector<PageRecord>& records, const IconMaker& make)
{
    std::vector<PageRecord> unshown;
    // Signed and wider than int, so that a negative page compares as negative instead of turning
    // into a huge unsigned number.
    const auto pages_named = static_cast<long long>(records.size());
    for (const PageRecord& record : records) {
        log_record(record);
        std::unique_ptr<HomeIcon> icon;
        // A skin error costs only this one icon: it stays null, so its record joins the unshown
        // ones and the loop goes on.
        try {
            icon = make(record);
        } catch (const pelkor::SkinError&) {
            foundation::get_log() << "Load pages : no skin node for " << record.kind << "\n";
        }
        if (!icon) {
            unshown.push_back(record);
            continue;
        }
        // With 3 records, pages 0 to 2 are taken as they are, while page 3 or -1 goes to the first
        // page with room.
        if (record.page < 0 || record.page >= pages_named) {
            grid.append_where_room(std::move(icon));
            continue;
        }
        // The icon count of the page is the position after its last icon, so file order becomes
        // grid order. An icon that comes back was not taken and is still owned here.
        icon = grid.insert_icon(record.page, grid.icon_count(record.page), std::move(icon));
        if (icon)
            grid.append_where_room(std::move(icon));
    }
    return unshown;
}

PagesFile::PagesFile(std::u16string path)
    : path(std::move(path))
{
}

PagesFile::Outcome PagesFile::load(IconPage& grid, const IconMaker& make)
{
    // Existence first: a file that is there but does not open must not pass for a missing one,
    // or the default pages would be saved over it.
    held_back = false;
    // Records of an earlier load must go before the early returns, or a later save would write
    // them again.
    kept.clear();
    if (!foundation::FileInfo(path).exists())
        return Outcome::empty;
    foundation::File file(path, foundation::FileMode::read);
    if (!file.is_open()) {
        held_back = true;
        return Outcome::unreadable;
    }
    const std::size_t size = file.size();
    if (size == 0)
        return Outcome::empty;
    foundation::SharedBuffer bytes = foundation::SharedBuffer::with_size(size);
    if (file.read(bytes.writable_data(), size) != size) {
        held_back = true;
        return Outcome::unreadable;
    }
    foundation::MemoryReader reader(bytes);
    std::vector<PageRecord> records;
    // The result is not needed: records read whole before the bytes ended are in the vector and
    // get placed.
    decode_page_records(reader, records);
    kept = place_page_records(grid, records, make);
    return Outcome::loaded;
}

bool PagesFile::save(const IconPage& grid)
{
    if (held_back)
        return false;
    foundation::AtomicFileWriter file(path);
    if (!file.is_open())
        return false;
    bool written = false;
    {
        foundation::BufferedWriter writer(file, write_buffer_bytes);
        // The count leads the file, so it must cover both groups that follow: 12 grid icons and 2
        // kept records give 14. The chain stops at the first failure, and then nothing is
        // committed.
        written = foundation::write_int(writer, grid.saved_icon_count() + static_cast<int>(kept.size()), 4)
            && grid.save_records(writer) && save_kept(writer) && writer.flush();
    }
    return written && file.commit();
}

} // namespace home
