/*
 * Checks which bytes the skin reader accepts and what it finds in them. The bytes come from
 * compiled fixtures, from damaged copies of those, and from files built by hand with SkinBytes.
 * Tests on the attributes fixture start from an image opened in SetUp and look up nodes, records
 * and strings there; to damage the file they turn a node pointer back into a file offset and patch
 * a copy. The hand-built files cover shared nodes, cycles, depth and overlapping tables or names,
 * where often the verdict of open is all that is compared.
 */
#include "gui/skin/skin_image.h"

#include "gui/skin/skin_bytes.h"
#include "gui/skin/skin_fixture.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

using Table = skin_format::Table;

// The nodes and records that image hands out point into bytes, so bytes must stay as it is after
// SetUp. A test that damages the file works on a copy and opens that with reopens.
class SkinImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = test::read_bytes(test::fixture_skin("attributes"));
        // A failed assertion here keeps the test body from running, so the tests may use panel
        // without a check of their own.
        ASSERT_TRUE(image.open(bytes.data(), bytes.size()));
        panel = image.find_node(u"Panel");
        ASSERT_NE(panel, nullptr);
    }

    std::size_t offset_of(const SkinNode* node) const
    {
        // The difference is a file offset only for a node of image, since both pointers must lie
        // in the same vector.
        return static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(node) - bytes.data());
    }

    bool reopens(std::vector<std::uint8_t>& changed)
    {
        // A second image leaves the fixture's own open on the undamaged bytes, so panel stays
        // usable between damaged copies.
        SkinImage other;
        return other.open(changed.data(), changed.size());
    }

    std::vector<std::uint8_t> bytes;
    SkinImage image;
    const SkinNode* panel = nullptr;
};

TEST(SkinImageHeader, skin_of_91_bytes_is_not_a_skin_and_92_bytes_is_an_empty_skin)
{
    std::vector<std::uint8_t> bytes = test::read_bytes(test::fixture_skin("empty"));
    ASSERT_EQ(bytes.size(), 92u);
    SkinImage image;
    // The buffer still holds all 92 bytes; just the length passed in is one short.
    EXPECT_FALSE(image.open(bytes.data(), 91));
    ASSERT_TRUE(image.open(bytes.data(), 92));
    EXPECT_EQ(image.find_node(u"Panel"), nullptr);
    EXPECT_EQ(image.find_node(u""), nullptr);

    // One flipped bit near the start is enough for a refusal. The image was open from the call
    // above, so this also shows that a failed open leaves it closed and not on the earlier skin.
    bytes[6] ^= 1;
    EXPECT_FALSE(image.open(bytes.data(), bytes.size()));
    EXPECT_FALSE(image.is_open());
}

TEST_F(SkinImageTest, top_level_nodes_are_found_by_exact_name)
{
    for (const char16_t* name : {u"Alpha", u"alpha", u"Al", u"Zeta", u"Name with spaces"})
        EXPECT_NE(image.find_node(name), nullptr)
            << std::string(name, name + std::char_traits<char16_t>::length(name));
    // Near misses: another case, a prefix of a longer name and a trailing space must not match.
    for (const char16_t* name : {u"ALPHA", u"A", u"Alp", u"Zeta ", u"first"})
        EXPECT_EQ(image.find_node(name), nullptr);
    // Alpha and alpha differ only in case, so the value of x pins down that the lower-case node
    // was reached.
    const std::uint8_t* x = image.find_record(image.find_node(u"alpha"), Table::integer, u"x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(SkinImage::read_i32(x + 4), 2);
}

TEST_F(SkinImageTest, attributes_are_found_only_in_the_table_of_their_type)
{
    EXPECT_NE(image.find_record(panel, Table::point, u"cache_alpha"), nullptr);
    EXPECT_EQ(image.find_record(panel, Table::integer, u"cache_alpha"), nullptr);
    // The same name stands in two tables with different values, 9 and 5, so a search that strayed
    // into the wrong table would show.
    const std::uint8_t* shared_int = image.find_record(panel, Table::integer, u"shared");
    const std::uint8_t* shared_point = image.find_record(panel, Table::point, u"shared");
    ASSERT_NE(shared_int, nullptr);
    ASSERT_NE(shared_point, nullptr);
    EXPECT_EQ(SkinImage::read_i32(shared_int + 4), 9);
    EXPECT_EQ(SkinImage::read_i16(shared_point + 4), 5);
    // Every integer of a sorted table is reachable by the binary search.
    for (const char16_t* name : {u"a", u"cache", u"shared", u"zz"})
        EXPECT_NE(image.find_record(panel, Table::integer, name), nullptr);
    // "b" would sort between "a" and "cache", so the search has to fail inside the table and not
    // just off one of its ends.
    EXPECT_EQ(image.find_record(panel, Table::integer, u"b"), nullptr);
    EXPECT_EQ(image.record_count(panel, Table::integer), 4);
}

TEST_F(SkinImageTest, children_keep_file_order_and_are_known_by_offset)
{
    ASSERT_EQ(image.child_count(panel), 2);
    const SkinNode* second = image.child(panel, 1);
    const std::uint8_t* id = image.find_record(second, Table::string, u"id");
    ASSERT_NE(id, nullptr);
    // A string record holds a 16-bit index at byte 2, not the text; strings() turns the index into
    // the text.
    EXPECT_EQ(image.strings().at(SkinImage::read_u16(id + 2)), u"second");
    EXPECT_EQ(image.child_count(second), 1);
    // The panel has children 0 and 1, so index 2 is the first one past the end and gives null.
    EXPECT_EQ(image.child(panel, 2), nullptr);
    EXPECT_EQ(image.node_address(static_cast<std::int32_t>(offset_of(second))), second);
    // Two bytes into the node is still inside the file, but no node starts there, so being in
    // range is not enough.
    EXPECT_EQ(image.node_address(static_cast<std::int32_t>(offset_of(second)) + 2), nullptr);
}

TEST_F(SkinImageTest, string_block_holds_pictures_fonts_and_strings_apart)
{
    EXPECT_EQ(image.picture_names(), (std::vector<std::u16string> {u"pic_a", u"pic_b"}));
    EXPECT_EQ(image.font_descriptions(), (std::vector<std::u16string> {u"12 1 0 0 Tahoma"}));
    const std::uint8_t* title = image.find_record(panel, Table::string, u"title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(image.strings().at(SkinImage::read_u16(title + 2)), u"Gr\u00fc\u00dfe \u2026");
}

TEST_F(SkinImageTest, every_shortened_file_is_refused_without_reading_past_it)
{
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        // Every prefix gets a vector of exactly its own length, so a memory checker can notice a
        // read past it. Passing a smaller length with the full buffer would hide such a read. At
        // length 0 the pointer itself may be null.
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_FALSE(reopens(part)) << length;
    }
}

TEST_F(SkinImageTest, malformed_offsets_counts_and_indexes_are_no_skin)
{
    std::size_t node = offset_of(panel);
    std::size_t first_child_at = node + skin_format::node_header_size;
    // A node's header holds its table offsets as 16-bit numbers counted from the node, not from
    // the start of the file: integers at byte 0, fonts at 2, strings at 6 and pictures at 8.
    std::size_t integers = node + SkinImage::read_u16(bytes.data() + node);
    std::size_t pictures = node + SkinImage::read_u16(bytes.data() + node + 8);
    std::size_t strings = node + SkinImage::read_u16(bytes.data() + node + 6);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // The patches at 72, 76, 84 and 88 hit the root, the picture count, the string block and the
    // string count. "Picture index at the count" lowers the count instead of raising an index: the
    // fixture has two pictures, so with a count of 1 the index 1 lies just past the end. "Table
    // bounds falling" sets the second bound to 0, below the first. "Name without terminator"
    // points a name at the last byte, which cannot hold a 16-bit zero.
    const Case cases[] = {
        {"root past the end", [&](auto& b) { test::put32(b, 72, static_cast<std::int32_t>(b.size())); }},
        {"negative root", [&](auto& b) { test::put32(b, 72, -12); }},
        {"negative picture count", [&](auto& b) { test::put32(b, 76, -1); }},
        {"huge string count", [&](auto& b) { test::put32(b, 88, 0x7FFFFFFF); }},
        {"string block past the end",
            [&](auto& b) { test::put32(b, 84, static_cast<std::int32_t>(b.size()) + 2); }},
        {"picture index at the count", [&](auto& b) { test::put32(b, 76, 1); }},
        {"string index beyond the count", [&](auto& b) { test::put16(b, strings + 2, 0xFFFF); }},
        {"font index negative",
            [&](auto& b) {
                std::size_t fonts = node + SkinImage::read_u16(b.data() + node + 2);
                test::put32(b, fonts + 4, -1);
            }},
        {"child that is its own parent",
            [&](auto& b) { test::put32(b, first_child_at, static_cast<std::int32_t>(node)); }},
        {"child past the end",
            [&](auto& b) { test::put32(b, first_child_at, static_cast<std::int32_t>(b.size()) - 4); }},
        {"table bounds falling", [&](auto& b) { test::put16(b, node + 2, 0); }},
        {"table past the end", [&](auto& b) { test::put16(b, node + 12, 0xFFFF); }},
        {"many children", [&](auto& b) { test::put16(b, node + 14, 0xFFFF); }},
        {"name without terminator",
            [&](auto& b) { test::put16(b, integers, static_cast<std::uint16_t>(b.size() - 1)); }},
        {"picture index byte", [&](auto& b) { b[pictures + 18] = 200; }},
    };
    for (const Case& c : cases) {
        // Damage goes to a fresh copy, so a refusal comes from this one case and not from an
        // earlier one.
        std::vector<std::uint8_t> changed = bytes;
        c.damage(changed);
        EXPECT_FALSE(reopens(changed)) << c.what;
    }
}

bool opens(const test::SkinBytes& skin)
{
    SkinImage image;
    return image.open(skin.data().data(), skin.size());
}

// A top-level node "Top" whose children are all one shared node, whose children are all one
// shared node again, `levels` deep below the top.
test::SkinBytes shared_levels(std::size_t width, int levels)
{
    test::SkinBytes skin;
    // The text goes in first because the entry needs its offset. add_entry returns the tree entry,
    // which the root must point at, while children hang on the node tree_entry_size bytes further;
    // top is that node.
    std::size_t top = skin.add_entry(skin.add_text(u"Top"), width) + skin_format::tree_entry_size;
    skin.set_root(static_cast<std::int32_t>(top - skin_format::tree_entry_size));
    std::size_t parent = top;
    for (int level = 1; level <= levels; ++level) {
        // A level is one node in the file, however often it is reached. With width 16 and 3 levels
        // the file has four nodes, which unfold to 1 + 16 + 256 + 4096 = 4369 elements. The last
        // level gets no child slots, as nothing would fill them.
        std::size_t shared = skin.add_node(level < levels ? width : 0);
        for (std::size_t i = 0; i < width; ++i)
            skin.set_child(parent, i, shared);
        parent = shared;
    }
    return skin;
}

// Once counted per visit, sharing soon ran past a budget of the file's size.
TEST(SkinImageSharing, sixteen_siblings_sharing_one_child_each_level_are_a_skin)
{
    test::SkinBytes skin = shared_levels(16, 3);
    SkinImage image;
    ASSERT_TRUE(image.open(skin.data().data(), skin.size()));
    const SkinNode* top = image.find_node(u"Top");
    ASSERT_EQ(image.child_count(top), 16);
    const SkinNode* shared = image.child(top, 0);
    // The first and the last child are the same pointer: sharing gives one node at one offset, not
    // sixteen copies.
    EXPECT_EQ(image.child(top, 15), shared);
    EXPECT_EQ(image.child_count(shared), 16);
    const auto offset
        = static_cast<std::int32_t>(reinterpret_cast<const std::uint8_t*>(shared) - skin.data().data());
    EXPECT_EQ(image.node_address(offset), shared);
}

TEST(SkinImageSharing, sharing_that_builds_more_than_65536_elements_is_refused)
{
    // 1 + 16 + 256 + 4096 elements, then 65536 more a level further down.
    EXPECT_TRUE(opens(shared_levels(16, 3)));
    // The fifth node in the file brings the total to 69905 elements. The limit is thus on elements
    // counted along every path, not on nodes stored.
    EXPECT_FALSE(opens(shared_levels(16, 4)));
}

TEST(SkinImageSharing, cycles_through_shared_nodes_are_refused)
{
    // Top has the shared S twice; S leads to L, L to a leaf.
    test::SkinBytes skin;
    std::size_t top = skin.add_entry(skin.add_text(u"Top"), 2) + skin_format::tree_entry_size;
    skin.set_root(static_cast<std::int32_t>(top - skin_format::tree_entry_size));
    std::size_t s = skin.add_node(1);
    std::size_t l = skin.add_node(1);
    std::size_t leaf = skin.add_node(0);
    skin.set_child(top, 0, s);
    skin.set_child(top, 1, s);
    skin.set_child(s, 0, l);
    skin.set_child(l, 0, leaf);
    // The shape without a cycle has to open first, so that the refusals below come from the one
    // link that changes.
    ASSERT_TRUE(opens(skin));
    // Leading L back to Top, S or L itself closes a cycle of three, two or one nodes. The offsets
    // hold in the copy too, since they count from the start of the bytes.
    for (std::size_t back : {top, s, l}) {
        test::SkinBytes cycle = skin;
        cycle.set_child(l, 0, back);
        EXPECT_FALSE(opens(cycle)) << back;
    }
}

// A chain of `length` nodes below `from`; returns the last.
std::size_t add_chain(test::SkinBytes& skin, std::size_t from, std::size_t index, int length)
{
    for (int i = 0; i < length; ++i) {
        std::size_t next = skin.add_node(1);
        skin.set_child(from, index, next);
        from = next;
        // Only the first link uses the caller's index; the nodes added here have a single child
        // slot, number 0.
        index = 0;
    }
    // The last node's slot is still zero when length is above 0, so the caller has to set its
    // child before opening the skin.
    return from;
}

TEST(SkinImageSharing, a_shared_node_counts_its_depth_wherever_it_is_reached_again)
{
    // Top's first child X (depth 1) has ten levels below it; the second child leads to X
    // again through a chain. The deepest node then lies at depth chain + 11.
    for (const auto& [chain, valid] : {std::pair {53, true}, std::pair {54, false}}) {
        // The limit lies between the two chains: 53 + 11 = 64 is accepted, 54 + 11 = 65 is not.
        test::SkinBytes skin;
        std::size_t top = skin.add_entry(skin.add_text(u"Top"), 2) + skin_format::tree_entry_size;
        skin.set_root(static_cast<std::int32_t>(top - skin_format::tree_entry_size));
        std::size_t x = skin.add_node(1);
        // A reader that takes children in order meets X here first, at depth 1, where its subtree
        // ends at depth 11. Remembering X as already checked is not enough, because the chain
        // reaches it again far deeper.
        skin.set_child(top, 0, x);
        std::size_t bottom = add_chain(skin, x, 0, 9);
        // The nine nodes of the chain and this leaf make up the ten levels below X.
        skin.set_child(bottom, 0, skin.add_node(0));
        std::size_t last = add_chain(skin, top, 1, chain);
        skin.set_child(last, 0, x);
        EXPECT_EQ(opens(skin), valid) << chain;
    }
}

TEST(SkinImageRecords, records_of_overlapping_tables_are_each_checked)
{
    // Two nodes, whose integer tables are spans of eight records in a row; record `bad` (or a
    // record read half a record off) names past the end of the file.
    struct Case {
        const char* what;
        // Spans are record numbers, the start included and the end not; `first` belongs to Top and
        // `second` to its child. A `bad` of -1 matches no record.
        int first[2];
        int second[2];
        int bad;
        bool valid;
    };
    // The spans overlap, contain one another, touch or lie apart, in both orders. With {0, 2} and
    // {1, 4}, record 1 is covered twice, but records 2 and 3 only by the second span, so skipping
    // the whole span because its start was already checked would miss record 3.
    const Case cases[] = {
        {"bad record in the overlap's tail", {0, 2}, {1, 4}, 3, false},
        {"bad record inside a contained span", {0, 4}, {1, 2}, 3, false},
        {"bad record before a later span", {2, 4}, {0, 3}, 0, false},
        {"bad record in a later span apart", {0, 2}, {4, 6}, 5, false},
        {"bad record in an earlier span apart", {4, 6}, {0, 2}, 1, false},
        {"bad record in no table", {0, 1}, {2, 4}, 1, true},
        {"no bad record", {0, 4}, {2, 6}, -1, true},
    };
    for (const Case& c : cases) {
        test::SkinBytes skin;
        std::size_t name = skin.add_text(u"n");
        std::size_t top = skin.add_entry(skin.add_text(u"Top"), 1) + skin_format::tree_entry_size;
        skin.set_root(static_cast<std::int32_t>(top - skin_format::tree_entry_size));
        std::size_t child = skin.add_node(0);
        skin.set_child(top, 0, child);
        std::size_t records = skin.add_space(64);
        for (int r = 0; r < 8; ++r) {
            // The name offset is the first field of the 8-byte record, and 0xFFFF lies beyond the
            // end of this small file.
            skin.put16(records + 8 * static_cast<std::size_t>(r),
                static_cast<std::uint16_t>(r == c.bad ? 0xFFFF : name));
            skin.put16(records + 8 * static_cast<std::size_t>(r) + 2, 0);
            skin.put32(records + 8 * static_cast<std::size_t>(r) + 4, 0);
        }
        auto at = [&](int record) { return records + 8 * static_cast<std::size_t>(record); };
        skin.set_table(top, Table::integer, at(c.first[0]), at(c.first[1]));
        skin.set_table(child, Table::integer, at(c.second[0]), at(c.second[1]));
        EXPECT_EQ(opens(skin), c.valid) << c.what;

        // The same bytes read half a record off have names of their own.
        skin.put32(at(1) + 4, 0xFFFF);
        // Read from four bytes on, the value of record 1 becomes the name field of the second
        // shifted record, so the 0xFFFF just stored there is now a bad name. At the usual
        // alignment it is a plain integer.
        skin.set_table(child, Table::integer, at(0) + 4, at(2) + 4);
        // An empty table for Top leaves the shifted span as the only one that can cause the
        // refusal.
        skin.set_table(top, Table::integer, at(0), at(0));
        EXPECT_FALSE(opens(skin)) << c.what << ", half a record off";
    }
}

TEST(SkinImageNames, names_that_overlap_in_one_long_run_are_found)
{
    std::vector<std::uint8_t> bytes = test::long_names_skin(64, 4096, test::NameLayout::one_run);
    SkinImage image;
    ASSERT_TRUE(image.open(bytes.data(), bytes.size()));
    // The run has 4095 units and entry k starts k units in, so the names are 4095 down to 4095 -
    // 63 = 4032 units long. These three are the longest, one between and the shortest.
    for (std::size_t length : {4095u, 4060u, 4032u})
        EXPECT_NE(image.find_node(std::u16string(length, u'A')), nullptr) << length;
    // A run of 4031 units does stand in the block, but no entry starts there.
    EXPECT_EQ(image.find_node(std::u16string(4031, u'A')), nullptr);
    EXPECT_EQ(image.find_node(std::u16string(4096, u'A')), nullptr);
}

TEST(SkinImageNames, a_name_needs_a_terminator_at_its_own_alignment)
{
    // The last text's units are U+4141 U+4141 0; read one byte on, no 0 unit follows.
    test::SkinBytes skin;
    // The entry is added with a provisional name so that the text can come last in the file, with
    // nothing behind it to supply a zero unit.
    std::size_t entry = skin.add_entry(0, 0);
    skin.set_root(static_cast<std::int32_t>(entry));
    std::size_t name = skin.add_text(u"\u4141\u4141");
    skin.put32(entry + 8, static_cast<std::int32_t>(name));
    EXPECT_TRUE(opens(skin));
    // One byte on, the units read U+4141 and U+0041, and a single byte is left over, which is no
    // terminator.
    skin.put32(entry + 8, static_cast<std::int32_t>(name + 1));
    EXPECT_FALSE(opens(skin));
}

} // namespace
} // namespace gui
