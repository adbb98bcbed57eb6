#pragma once

// The file of the home pages: which icon stands on which page, in the grid's order, and the one
// text each icon needs to be made again. Little-endian in the cache encoding: the count of
// records (4 bytes), then per record the page index (4 bytes), the kind and the parameter.

#include "home/icons/home_icon.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace home {

class IconPage;

struct PageRecord {
    int page = 0;
    std::u16string kind;
    std::u16string parameter;
};

// The records of a file's bytes, as many as can be read whole; false when the bytes end before
// the records the count announces.
bool decode_page_records(foundation::Reader& reader, std::vector<PageRecord>& records);

// Makes the icon of a record, or null for a record that makes none.
using IconMaker = std::function<std::unique_ptr<HomeIcon>(const PageRecord&)>;

// Puts each record's icon at the end of its page. A page index below 0 or not below the number
// of records cannot name a page of this file: that icon goes to the first page with room, as
// does one that finds its page full. Gives back the records that made no icon: a kind this
// program does not show, or one whose node or child the skin lacks.
std::vector<PageRecord> place_page_records(
    IconPage& grid, const std::vector<PageRecord>& records, const IconMaker& make);

class PagesFile final {
public:
    enum class Outcome {
        // Missing or empty: the caller builds the default pages.
        empty,
        // Read, completely or up to records that end early.
        loaded,
        // There, but it does not open or gives fewer bytes than its size: nothing is loaded.
        unreadable,
    };

    explicit PagesFile(std::u16string path);

    Outcome load(IconPage& grid, const IconMaker& make);
    // Replaces the file as a whole through a file beside it: the grid's records, then those of
    // the last load that made no icon, so that an icon the skin cannot show comes back with a
    // skin that can. Refused while the file found at the last load could not be read, so that
    // what it holds is never written over.
    bool save(const IconPage& grid);
    bool save_allowed() const { return !held_back; }
    const std::vector<PageRecord>& kept_records() const { return kept; }

private:
    bool save_kept(foundation::Writer& writer) const;

    std::u16string path;
    bool held_back = false;
    std::vector<PageRecord> kept;
};

} // namespace home
