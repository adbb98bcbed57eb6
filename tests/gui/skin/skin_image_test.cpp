#include "gui/skin/skin_image.h"

#include "gui/skin/skin_fixture.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

using Table = skin_format::Table;

class SkinImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = test::read_bytes(test::fixture_skin("attributes"));
        ASSERT_TRUE(image.open(bytes.data(), bytes.size()));
        panel = image.find_node(u"Panel");
        ASSERT_NE(panel, nullptr);
    }

    std::size_t offset_of(const SkinNode* node) const
    {
        return static_cast<std::size_t>(reinterpret_cast<const std::uint8_t*>(node) - bytes.data());
    }

    bool reopens(std::vector<std::uint8_t>& changed)
    {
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
    EXPECT_FALSE(image.open(bytes.data(), 91));
    ASSERT_TRUE(image.open(bytes.data(), 92));
    EXPECT_EQ(image.find_node(u"Panel"), nullptr);
    EXPECT_EQ(image.find_node(u""), nullptr);

    bytes[6] ^= 1;
    EXPECT_FALSE(image.open(bytes.data(), bytes.size()));
    EXPECT_FALSE(image.is_open());
}

TEST_F(SkinImageTest, top_level_nodes_are_found_by_exact_name)
{
    for (const char16_t* name : {u"Alpha", u"alpha", u"Al", u"Zeta", u"Name with spaces"})
        EXPECT_NE(image.find_node(name), nullptr)
            << std::string(name, name + std::char_traits<char16_t>::length(name));
    for (const char16_t* name : {u"ALPHA", u"A", u"Alp", u"Zeta ", u"first"})
        EXPECT_EQ(image.find_node(name), nullptr);
    const std::uint8_t* x = image.find_record(image.find_node(u"alpha"), Table::integer, u"x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(SkinImage::read_i32(x + 4), 2);
}

TEST_F(SkinImageTest, attributes_are_found_only_in_the_table_of_their_type)
{
    EXPECT_NE(image.find_record(panel, Table::point, u"cache_alpha"), nullptr);
    EXPECT_EQ(image.find_record(panel, Table::integer, u"cache_alpha"), nullptr);
    const std::uint8_t* shared_int = image.find_record(panel, Table::integer, u"shared");
    const std::uint8_t* shared_point = image.find_record(panel, Table::point, u"shared");
    ASSERT_NE(shared_int, nullptr);
    ASSERT_NE(shared_point, nullptr);
    EXPECT_EQ(SkinImage::read_i32(shared_int + 4), 9);
    EXPECT_EQ(SkinImage::read_i16(shared_point + 4), 5);
    // Every integer of a sorted table is reachable by the binary search.
    for (const char16_t* name : {u"a", u"cache", u"shared", u"zz"})
        EXPECT_NE(image.find_record(panel, Table::integer, name), nullptr);
    EXPECT_EQ(image.find_record(panel, Table::integer, u"b"), nullptr);
    EXPECT_EQ(image.record_count(panel, Table::integer), 4);
}

TEST_F(SkinImageTest, children_keep_file_order_and_are_known_by_offset)
{
    ASSERT_EQ(image.child_count(panel), 2);
    const SkinNode* second = image.child(panel, 1);
    const std::uint8_t* id = image.find_record(second, Table::string, u"id");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(image.strings().at(SkinImage::read_u16(id + 2)), u"second");
    EXPECT_EQ(image.child_count(second), 1);
    EXPECT_EQ(image.child(panel, 2), nullptr);
    EXPECT_EQ(image.node_address(static_cast<std::int32_t>(offset_of(second))), second);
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
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(length));
        EXPECT_FALSE(reopens(part)) << length;
    }
}

TEST_F(SkinImageTest, malformed_offsets_counts_and_indexes_are_no_skin)
{
    std::size_t node = offset_of(panel);
    std::size_t first_child_at = node + skin_format::node_header_size;
    std::size_t integers = node + SkinImage::read_u16(bytes.data() + node);
    std::size_t pictures = node + SkinImage::read_u16(bytes.data() + node + 8);
    std::size_t strings = node + SkinImage::read_u16(bytes.data() + node + 6);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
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
        std::vector<std::uint8_t> changed = bytes;
        c.damage(changed);
        EXPECT_FALSE(reopens(changed)) << c.what;
    }
}

} // namespace
} // namespace gui
