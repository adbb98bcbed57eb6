/*
 * Drives the cache's integer and string encoding in both directions, then the reading of text
 * files. A test writes into a ByteSink, compares the raw bytes with a table, and hands the same
 * bytes to reader_over to read them back. The table pins the stored format itself, so a writer and
 * reader that changed together would still fail. The failure tests feed hand-made bytes to the
 * reader or lower the sink's limit to make a write fall short.
 */
#include "foundation/cache_encoding.h"

#include "foundation/memory_reader.h"
#include "foundation/text_file.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

using namespace foundation;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects everything written, and can stop taking bytes after a limit.
class ByteSink final : public Writer {
public:
    std::size_t write(const void* source, std::size_t n) override
    {
        // The inner min keeps the subtraction from wrapping when the limit is set below what is
        // already held. With a limit of 4 and 3 bytes held, a write of 2 takes 1.
        std::size_t take = std::min(n, limit - std::min(limit, bytes.size()));
        const auto* from = static_cast<const std::uint8_t*>(source);
        bytes.insert(bytes.end(), from, from + take);
        return take;
    }
    bool is_open() const override { return true; }

    Bytes bytes;
    std::size_t limit = SIZE_MAX;
};

MemoryReader reader_over(const Bytes& bytes)
{
    return MemoryReader(SharedBuffer::from_bytes(bytes.size(), bytes.data()));
}

// Unit i is 0x0100 + 7 * i cut to 16 bits, so neighbours differ and the pattern repeats after
// 65536 units. A lost, doubled or shifted unit therefore shows in a comparison.
std::u16string units(std::size_t n)
{
    std::u16string text(n, u'\0');
    for (std::size_t i = 0; i < n; ++i)
        text[i] = static_cast<char16_t>(0x0100 + i * 7);
    return text;
}

// Clamped to the size, so an output that is too short gives unequal bytes and not a read past the
// end.
Bytes head(const Bytes& bytes, std::size_t n)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

} // namespace

TEST(CacheInt, writes_low_bytes_first_and_reads_back_sign_extended)
{
    struct Case {
        int value;
        int n;
        Bytes bytes;
        int read_back;
    };
    // Writing keeps the low n bytes and drops the rest, and reading takes the top bit of the last
    // byte as the sign. So 255 in one byte comes back as -1, and 0xABCDEF in three as 0xABCDEF -
    // 0x1000000 = -0x543211.
    const Case cases[] = {
        {-1, 1, {0xFF}, -1},
        {-128, 1, {0x80}, -128},
        {127, 1, {0x7F}, 127},
        {255, 1, {0xFF}, -1},
        {-1, 2, {0xFF, 0xFF}, -1},
        {32767, 2, {0xFF, 0x7F}, 32767},
        {0x1234, 2, {0x34, 0x12}, 0x1234},
        {0xABCDEF, 3, {0xEF, 0xCD, 0xAB}, -0x543211},
        {-8388608, 3, {0x00, 0x00, 0x80}, -8388608},
        {0x12345678, 4, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {INT_MIN, 4, {0x00, 0x00, 0x00, 0x80}, INT_MIN},
        {-2, 4, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.n);
        ByteSink sink;
        ASSERT_TRUE(write_int(sink, c.value, c.n));
        EXPECT_EQ(sink.bytes, c.bytes);
        MemoryReader reader = reader_over(sink.bytes);
        int out = 0;
        ASSERT_TRUE(read_int(reader, out, c.n));
        EXPECT_EQ(out, c.read_back);
        // Decodes the table's bytes directly, without the writer or a reader in between.
        EXPECT_EQ(decode_le_int(c.bytes.data(), c.n), c.read_back);
    }
}

TEST(CacheInt, widths_outside_one_to_four_and_short_input_fail)
{
    const std::uint8_t bytes[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(decode_le_int(bytes, 0), 0);
    EXPECT_EQ(decode_le_int(bytes, 5), 0);
    ByteSink sink;
    EXPECT_FALSE(write_int(sink, 1, 5));
    EXPECT_FALSE(write_int(sink, 1, 0));
    EXPECT_TRUE(sink.bytes.empty());

    MemoryReader reader = reader_over({1, 2, 3});
    // A value that no read here could produce, so the last check shows that failed reads leave the
    // output alone.
    int out = 42;
    EXPECT_FALSE(read_int(reader, out, 5));
    EXPECT_FALSE(read_int(reader, out, 4));
    EXPECT_EQ(out, 42);

    // The sink is still empty, so it takes one byte of the two, and the short count must come back
    // as a failure.
    sink.limit = 1;
    EXPECT_FALSE(write_int(sink, 0x1234, 2));
}

TEST(CacheString, length_prefix_takes_one_to_four_bytes)
{
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // Lengths up to 127 are the prefix itself. Longer ones put a marker first: 0xFE before two
    // bytes, 0xFD before three, 0xFC before four, low byte first. The pairs sit on both sides of
    // each step, the largest signed value of one, two and three bytes; 200 is 0xC8, hence FE C8
    // 00.
    const Case cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0xFE, 0x80, 0x00}},
        {200, {0xFE, 0xC8, 0x00}},
        {32767, {0xFE, 0xFF, 0x7F}},
        {32768, {0xFD, 0x00, 0x80, 0x00}},
        {8388607, {0xFD, 0xFF, 0xFF, 0x7F}},
        {8388608, {0xFC, 0x00, 0x00, 0x80, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::u16string text = units(c.length);
        ByteSink sink;
        ASSERT_TRUE(write_string(sink, text));
        ASSERT_EQ(sink.bytes.size(), c.prefix.size() + 2 * c.length);
        EXPECT_EQ(head(sink.bytes, c.prefix.size()), c.prefix);
        if (c.length > 0) {
            // The first unit follows the prefix, low byte first.
            EXPECT_EQ(sink.bytes[c.prefix.size()], 0x00);
            EXPECT_EQ(sink.bytes[c.prefix.size() + 1], 0x01);
        }
        MemoryReader reader = reader_over(sink.bytes);
        std::u16string back;
        ASSERT_TRUE(read_string(reader, back));
        EXPECT_TRUE(back == text);
        // Reading must end exactly behind the last unit, or whatever is stored next would be read
        // from the wrong place.
        EXPECT_EQ(reader.tell(), sink.bytes.size());
    }
}

TEST(CacheString, odd_prefixes_are_accepted_or_refused)
{
    std::u16string out;
    // The marker 0xFF announces a length of one byte, here 2. It is read although the table above
    // shows short lengths written without a marker.
    MemoryReader one_byte_long = reader_over({0xFF, 0x02, 'a', 0, 'b', 0});
    ASSERT_TRUE(read_string(one_byte_long, out));
    EXPECT_EQ(out, u"ab");

    // Refused are a marked length of zero, the unknown marker 0xFB, lengths whose bytes are all
    // 0xFF and so mean -1, and input without even a prefix.
    for (const Bytes& bad : {Bytes {0xFE, 0x00, 0x00}, Bytes {0xFB, 1, 0, 0, 0, 0}, Bytes {0xFF, 0xFF},
             Bytes {0xFC, 0xFF, 0xFF, 0xFF, 0xFF}, Bytes {}}) {
        MemoryReader reader = reader_over(bad);
        EXPECT_FALSE(read_string(reader, out));
    }
}

TEST(CacheString, a_short_string_keeps_the_units_that_were_there)
{
    // Three units are claimed but five bytes follow, which make two units and a half; the half is
    // dropped.
    MemoryReader reader = reader_over({0x03, 'x', 0, 'y', 0, 'z'});
    std::u16string out;
    EXPECT_FALSE(read_string(reader, out));
    EXPECT_EQ(out, u"xy");
}

// Guards the allocation of a huge string when a damaged file claims a length it does not hold.
TEST(CacheString, a_length_beyond_the_bytes_left_fails_without_a_huge_allocation)
{
    // The prefix claims 0x7FFFFFFF units, about 4 GB, and one unit follows.
    MemoryReader reader = reader_over({0xFC, 0xFF, 0xFF, 0xFF, 0x7F, 'q', 0});
    std::u16string out;
    EXPECT_FALSE(read_string(reader, out));
    EXPECT_EQ(out, u"q");
}

TEST(CacheString, stops_at_the_first_refused_write)
{
    ByteSink sink;
    // The whole string takes 1 + 3 * 2 = 7 bytes, so a limit of 4 cuts it in the middle of the
    // second unit.
    sink.limit = 4;
    EXPECT_FALSE(write_string(sink, u"abc"));
    EXPECT_EQ(sink.bytes.size(), 4u);
    sink.bytes.clear();
    // A length of 300 needs a prefix of three bytes, so this write already fails inside the
    // prefix.
    sink.limit = 2;
    EXPECT_FALSE(write_string(sink, units(300)));
}

TEST(TextFile, tells_utf16_with_its_mark_from_8_bit_text)
{
    struct Case {
        Bytes bytes;
        bool utf16;
        std::u16string text;
    };
    // Text counts as UTF-16 when it starts with FF FE and has an even number of bytes; the mark
    // alone is an empty text. With an odd count, as in FF FE 41, the mark is ordinary 8-bit text,
    // and each byte becomes the unit of the same value.
    const Case cases[] = {
        {{0xFF, 0xFE, 0x41, 0x00}, true, u"A"},
        {{0xFF, 0xFE, 0x3C, 0x04, 0x41, 0x00}, true, u"\u043CA"},
        {{0xFF, 0xFE}, true, u""},
        {{0x41}, false, u"A"},
        {{0xFF, 0xFE, 0x41}, false, u"\u00FF\u00FEA"},
        {{'k', '=', 'v', '\n'}, false, u"k=v\n"},
        {{0xE4, 'x'}, false, u"\u00E4x"},
        {{}, false, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        MemoryReader reader = reader_over(c.bytes);
        std::string narrow;
        std::u16string wide;
        EXPECT_EQ(read_text_bytes(reader, narrow, wide, 0x7FFFFFFF), c.utf16);
        MemoryReader again = reader_over(c.bytes);
        EXPECT_TRUE(read_text_wide(again, 0x7FFFFFFF) == c.text);
    }
}

TEST(TextFile, reads_from_the_current_position_and_at_most_max_bytes)
{
    // The mark is looked for at the current position, behind the '#'. Six bytes cover the mark and
    // "hi" and leave the X out.
    MemoryReader reader = reader_over({'#', 0xFF, 0xFE, 'h', 0, 'i', 0, 'X', 0});
    ASSERT_TRUE(reader.seek(1));
    EXPECT_EQ(read_text_wide(reader, 6), u"hi");

    MemoryReader narrow_reader = reader_over({'a', 'b', 'c', 'd'});
    std::string narrow;
    // Preset to show that 8-bit text leaves the wide output as it was.
    std::u16string wide = u"untouched";
    EXPECT_FALSE(read_text_bytes(narrow_reader, narrow, wide, 3));
    EXPECT_EQ(narrow, "abc");
    EXPECT_EQ(wide, u"untouched");
}
