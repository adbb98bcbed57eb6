/*
 * Checks that a grid of home icons survives the trip through the pages file, and that a damaged
 * file still gives the icons it holds whole. The tests either build the file's bytes by hand with
 * file_of and put them on the host, or let save write them. They then load into a fresh grid and
 * compare it with the tags that layout returns. The file object remembers its last load, so load
 * has to come before the checks of kept_records, save_allowed and a refused save.
 */
#include "home/pages_file.h"

#include "byte_sink.h"
#include "device/notification_center.h"
#include "foundation/cache_encoding.h"
#include "home/icons/create_icon.h"
#include "home_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using home::PageRecord;
using home::PagesFile;

using test::ByteSink;

// The bytes of a file announcing count records and holding the given ones.
std::vector<std::uint8_t> file_of(int count, const std::vector<PageRecord>& records)
{
    ByteSink sink;
    // The count is written as given, so it may differ from the records that follow: one hostile
    // case announces 0x7FFFFFFF and holds two.
    foundation::write_int(sink, count, 4);
    for (const PageRecord& r : records) {
        // Order and widths match what save writes: a four-byte page, then each string as its
        // length and two bytes per character.
        foundation::write_int(sink, r.page, 4);
        foundation::write_string(sink, r.kind);
        foundation::write_string(sink, r.parameter);
    }
    return sink.data;
}

std::vector<std::uint8_t> file_of(const std::vector<PageRecord>& records)
{
    return file_of(static_cast<int>(records.size()), records);
}

// The device path of the file member and host_file name the same file, so bytes written on the
// host are what load reads.
class PagesFileTest : public test::HomeSkinTest {
protected:
    home::IconMaker maker()
    {
        // The lambda keeps this and reads the fixture's skin at each call, so it must not outlive
        // the test. Tiles come from the fixture and carry their parameter as tag; other kinds go
        // through create_icon.
        return [this](const PageRecord& r) -> std::unique_ptr<home::HomeIcon> {
            if (r.kind == u"tile")
                return tile(r.parameter);
            return home::create_icon(r.kind, *skin, home::Label::shown);
        };
    }
    std::filesystem::path host_file() const { return device_root.host("pages.db"); }
    void write(const std::vector<std::uint8_t>& bytes) { test::write_file(host_file(), bytes); }

    // Each page as the tags of its tiles, "+" for the plus and "*" for any other icon.
    std::vector<std::vector<std::u16string>> layout(const home::IconPage& grid) const
    {
        std::vector<std::vector<std::u16string>> pages;
        for (int k = 0; k < grid.page_count(); ++k) {
            auto& page = pages.emplace_back();
            for (int i = 0; i < grid.icon_count(k); ++i) {
                ByteSink sink;
                // Saving the icon is how its kind is learned: bytes 0 to 3 hold the page, byte 4
                // the length of the kind and byte 5 its first letter, 'p' for "plus". Another
                // untagged kind beginning with p would also show as "+".
                grid.icon(k, i)->save(sink, k);
                const std::u16string tag = tag_at(grid, k, i);
                page.push_back(tag != u"-" ? tag : sink.data[5] == 'p' ? u"+" : u"*");
            }
        }
        return pages;
    }

    PagesFile file {u"\\pages.db"};
};

using Layout = std::vector<std::vector<std::u16string>>;

TEST_F(PagesFileTest, the_grid_is_written_and_read_back_page_by_page)
{
    auto grid = make_grid();
    // The tile tagged 7 is alone on page 0 until the plus is inserted at cell 0, which moves it to
    // cell 1.
    fill(*grid, 0, 1, 7);
    ASSERT_EQ(grid->insert_icon(0, 0, home::create_icon(u"plus", *skin, home::Label::shown)), nullptr);
    ASSERT_EQ(grid->insert_icon(1, 0, tile(u"b")), nullptr);
    ASSERT_EQ(grid->insert_icon(1, 1, home::create_icon(u"task", *skin, home::Label::shown)), nullptr);
    ASSERT_TRUE(file.save(*grid));

    const auto bytes = test::read_bytes(host_file());
    // Page 1 in four bytes, lowest first, then length 4 and "tile", then length 1 and "b".
    const std::vector<std::uint8_t> tile_b_on_page_1 {
        1, 0, 0, 0, 4, 't', 0, 'i', 0, 'l', 0, 'e', 0, 1, 'b', 0};
    ASSERT_GE(bytes.size(), 4u);
    // Low byte of the count: two icons on page 0 and two on page 1.
    EXPECT_EQ(bytes[0], 4);
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), tile_b_on_page_1.begin(), tile_b_on_page_1.end()),
        bytes.end());

    auto loaded = make_grid();
    EXPECT_EQ(file.load(*loaded, maker()), PagesFile::Outcome::loaded);
    EXPECT_EQ(layout(*loaded), (Layout {{u"+", u"7"}, {u"b", u"*"}}));
    // Written through a file beside, which is gone once the new file is in place.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(device_root.path()))
        entries += entry.path().filename().string().starts_with("pages") ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

// Mended faults: a page index from the file made that many pages (exhausting memory) or indexed
// out of range; each hostile file now loads its valid icons.
TEST_F(PagesFileTest, hostile_files_load_their_valid_icons)
{
    const PageRecord a {0, u"tile", u"a"};
    const PageRecord b {0, u"tile", u"b"};
    // "cut" takes six bytes, so dropping three ends the file inside the last string. The count
    // still says 3, but only a and b are whole.
    auto truncated = file_of({a, b, {0, u"tile", u"cut"}});
    truncated.resize(truncated.size() - 3);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Layout expected;
    };
    // A page index has to be below the number of records: with two records, 1 opens a second page,
    // while 2, -5 and 0x7FFFFFFF leave the tile on page 0 behind a. Kinds match by case, so "Plus"
    // makes no icon. Two bytes cannot hold a count, yet that file counts as loaded, with no pages.
    const Case cases[] = {
        {"truncated", truncated, {{u"a", u"b"}}},
        {"page index 0x7FFFFFFF", file_of({a, {0x7FFFFFFF, u"tile", u"b"}}), {{u"a", u"b"}}},
        {"negative page index", file_of({a, {-5, u"tile", u"b"}}), {{u"a", u"b"}}},
        {"page index past the records", file_of({a, {2, u"tile", u"b"}}), {{u"a", u"b"}}},
        {"unknown kind", file_of({a, {0, u"Plus", u""}, {0, u"zzz", u"x"}, b}), {{u"a", u"b"}}},
        {"count 0x7FFFFFFF", file_of(0x7FFFFFFF, {a, b}), {{u"a", u"b"}}},
        {"count cut short", {3, 0}, {}},
        {"second page", file_of({a, {1, u"tile", u"b"}}), {{u"a"}, {u"b"}}},
    };
    for (const Case& c : cases) {
        write(c.bytes);
        auto grid = make_grid();
        EXPECT_EQ(file.load(*grid, maker()), PagesFile::Outcome::loaded) << c.name;
        EXPECT_EQ(layout(*grid), c.expected) << c.name;
        EXPECT_TRUE(file.save_allowed()) << c.name;
    }
}

// Mended fault: a skin without an icon's node ended the program, and a save then dropped the
// icons it could not show.
TEST_F(PagesFileTest, records_that_make_no_icon_are_kept_for_a_skin_that_shows_them)
{
    // The battery icon listens for the phone's state.
    device::NotificationCenter centre;
    write(file_of({{0, u"tile", u"a"}, {0, u"plus", u""}, {1, u"battery", u""}, {1, u"tile", u"b"}}));
    gui::PropertiesImpl broken(test::install_skin(device_root, "home_broken"), 96);
    // Tiles do not need the broken skin, so only the plus and the battery make no icon.
    const home::IconMaker with_broken_skin = [&](const PageRecord& r) -> std::unique_ptr<home::HomeIcon> {
        if (r.kind == u"tile")
            return tile(r.parameter);
        return home::create_icon(r.kind, broken, home::Label::shown);
    };
    auto grid = make_grid();
    ASSERT_EQ(file.load(*grid, with_broken_skin), PagesFile::Outcome::loaded);
    EXPECT_EQ(layout(*grid), (Layout {{u"a"}, {u"b"}}));
    EXPECT_EQ(file.kept_records().size(), 2u);
    ASSERT_TRUE(file.save(*grid));

    auto again = make_grid();
    ASSERT_EQ(file.load(*again, maker()), PagesFile::Outcome::loaded);
    // Each kept record returns to its own page, but behind the icons that were shown: the battery
    // stood before b in the first file and now follows it.
    EXPECT_EQ(layout(*again), (Layout {{u"a", u"+"}, {u"b", u"*"}}));
    EXPECT_TRUE(file.kept_records().empty());
}

TEST_F(PagesFileTest, records_fill_their_page_and_pass_the_rest_on)
{
    std::vector<PageRecord> twenty;
    // Twenty tiles, a to t, all ask for page 0: a to o fill its 15 cells and p to t move on to
    // page 1.
    for (int i = 0; i < 20; ++i)
        twenty.push_back({0, u"tile", std::u16string(1, static_cast<char16_t>(u'a' + i))});
    write(file_of(twenty));
    auto grid = make_grid();
    file.load(*grid, maker());
    ASSERT_EQ(grid->page_count(), 2);
    EXPECT_EQ(grid->icon_count(0), 15);
    EXPECT_EQ(layout(*grid)[1], (std::vector<std::u16string> {u"p", u"q", u"r", u"s", u"t"}));
}

TEST_F(PagesFileTest, pages_between_stay_empty_and_pages_past_the_tenth_are_kept)
{
    std::vector<PageRecord> records;
    // These eleven and the two below make 13 records, which is what makes page index 11 valid.
    for (int i = 0; i < 11; ++i)
        records.push_back({0, u"tile", u"x"});
    records.push_back({11, u"tile", u"far"});
    // Page 3 follows page 11 in the file, so records need not be sorted by page.
    records.push_back({3, u"tile", u"three"});
    write(file_of(records));
    auto grid = make_grid();
    file.load(*grid, maker());
    ASSERT_EQ(grid->page_count(), 12);
    EXPECT_EQ(grid->icon_count(1), 0);
    EXPECT_EQ(layout(*grid)[3], (std::vector<std::u16string> {u"three"}));
    EXPECT_EQ(layout(*grid)[11], (std::vector<std::u16string> {u"far"}));

    ASSERT_TRUE(file.save(*grid));
    auto again = make_grid();
    file.load(*again, maker());
    EXPECT_EQ(layout(*again), layout(*grid));
}

TEST_F(PagesFileTest, a_missing_or_empty_file_asks_for_the_default_pages)
{
    auto grid = make_grid();
    EXPECT_EQ(file.load(*grid, maker()), PagesFile::Outcome::empty);
    // Zero bytes count as an empty file, unlike the two-byte file of the hostile cases, which
    // counts as loaded.
    write({});
    EXPECT_EQ(file.load(*grid, maker()), PagesFile::Outcome::empty);
    EXPECT_TRUE(file.save_allowed());
    EXPECT_EQ(grid->page_count(), 0);
}

// Mended fault: a file that is there but cannot be read was taken for a missing one, and the
// default pages were saved over it.
TEST_F(PagesFileTest, a_file_that_cannot_be_read_loads_nothing_and_is_never_saved_over)
{
    // A directory under the file's name exists but cannot be read as a file. The file inside it
    // would show if save removed or replaced the directory.
    std::filesystem::create_directories(host_file());
    std::filesystem::path inside = host_file() / "kept";
    test::write_file(inside, {1, 2, 3});
    auto grid = make_grid();
    EXPECT_EQ(file.load(*grid, maker()), PagesFile::Outcome::unreadable);
    EXPECT_EQ(grid->page_count(), 0);
    // The grid now has icons to write, so the refusal comes from the failed load and not from an
    // empty grid.
    fill(*grid, 0, 2);
    EXPECT_FALSE(file.save(*grid));
    EXPECT_TRUE(std::filesystem::is_directory(host_file()));
    EXPECT_TRUE(std::filesystem::exists(inside));
}

} // namespace
