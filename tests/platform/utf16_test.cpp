/*
 * Checks conversion between UTF-8 and UTF-16 in two forms: the strict one refuses malformed text
 * and gives the place in invalid_at, the lenient one puts U+FFFD there. The last test reads single
 * code points out of UTF-16 by unit index.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Utf16, strict_conversion_from_utf8_reports_the_first_bad_byte)
{
    struct Case {
        std::string text;
        // Where the bad sequence starts, not where it breaks: "a\xC3(" gives 1, the lead byte,
        // though the bracket at 2 spoils it.
        std::optional<std::size_t> invalid_at;
    } cases[] = {
        {"Skin", std::nullopt}, {"caf\xC3\xA9 \xF0\x9F\x98\x80", std::nullopt}, {"ab\xFF", 2},
        {"a\xC3", 1}, // cut short
        {"a\xC3(", 1}, // continuation missing
        {"\xC0\xAF", 0}, // overlong
        {"x\xE0\x80\xAF", 1}, // overlong in three bytes
        {"dd\xED\xA0\x80", 2}, // an encoded lone surrogate
        {"\xF4\x90\x80\x80", 0}, // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        const auto result = utf8_to_utf16_strict(c.text);
        EXPECT_EQ(result.invalid_at, c.invalid_at) << c.text;
        EXPECT_EQ(static_cast<bool>(result), !c.invalid_at) << c.text;
        if (result)
            EXPECT_EQ(result.text, utf8_to_utf16(c.text));
        else
            EXPECT_TRUE(result.text.empty());
    }
    // The loop compares the two converters with each other, so a mistake they share needs this
    // literal to show.
    EXPECT_EQ(utf8_to_utf16_strict("caf\xC3\xA9 \xF0\x9F\x98\x80").text, u"caf\u00E9 \U0001F600");
}

TEST(Utf16, strict_conversion_from_utf16_refuses_unpaired_surrogates)
{
    EXPECT_EQ(utf16_to_utf8_strict(u"\u00E9\U0001F600").text, "\xC3\xA9\xF0\x9F\x98\x80");
    const std::u16string lone_high = {u'a', 0xD800, u'b'};
    const std::u16string lone_low = {0xDC00};
    const std::u16string reversed = {u'x', u'y', 0xDC00, 0xD800};
    EXPECT_EQ(utf16_to_utf8_strict(lone_high).invalid_at, 1u);
    EXPECT_EQ(utf16_to_utf8_strict(lone_low).invalid_at, 0u);
    EXPECT_EQ(utf16_to_utf8_strict(reversed).invalid_at, 2u);
}

// The lenient forms keep answering every text, so the host can name any file it meets.
TEST(Utf16, lenient_conversions_replace_what_strict_ones_refuse)
{
    // The literal is split because \xFF followed by b would read as one longer hex escape. Each
    // byte of the encoded surrogate gives its own U+FFFD.
    EXPECT_EQ(utf8_to_utf16("a\xFF"
                            "b\xED\xA0\x80"),
        u"a\uFFFDb\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf16_to_utf8(std::u16string {u'a', 0xD800}), "a\xEF\xBF\xBD");
}

TEST(Utf16, decoding_at_a_unit_pairs_surrogates_and_reads_a_lone_one_as_one_replacement)
{
    // Units 1 and 2 make 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Starting at 2 does not look
    // back, so the low half counts as lone.
    const std::u16string text = {u'a', 0xD83D, 0xDE00, 0xD800, u'b'};
    struct Case {
        std::size_t at;
        char32_t value;
        std::size_t units;
    } cases[] = {{0, u'a', 1}, {1, 0x1F600, 2}, {2, 0xFFFD, 1}, {3, 0xFFFD, 1}, {4, u'b', 1}};
    for (const auto& c : cases) {
        const CodePoint decoded = decode_utf16_at(text, c.at);
        EXPECT_EQ(decoded.value, c.value) << c.at;
        EXPECT_EQ(decoded.units, c.units) << c.at;
    }
}
