/*
 * Tests how language text is split into keys and values, looked up and loaded from files. Most
 * cases hand text straight to parse_text and ask the table for the result; the file case goes
 * through load, which also picks the encoding and must leave texts and path alone when it fails.
 */
#include "gui/skin/language_table.h"

#include "gui/skin/skin_fixture.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

TEST(LanguageTable, entry_lines_give_their_texts)
{
    struct Case {
        const char16_t* text;
        const char16_t* key;
        const char16_t* value;
    };
    // A key ends at the first equals sign or blank. After a blank the whole run of blanks is
    // dropped and an equals sign belongs to the value, so "KEY   = text" gives "= text".
    const Case cases[] = {
        {u"KEY=text", u"KEY", u"text"},
        {u"KEY   text with blanks  ", u"KEY", u"text with blanks  "},
        {u"KEY   = text", u"KEY", u"= text"},
        {u"  KEY=", u"KEY", u""},
        {u"KEY", u"KEY", u""},
        {u"KEY   \r\nNEXT=x", u"KEY", u""},
        {u"KEY\tvalue", u"KEY", u"value"},
        {u"A=1\rKEY=cr only\nB=2", u"KEY", u"cr only"},
        {u"KEY=first\nKEY=second", u"KEY", u"second"},
        {u"KEY==x", u"KEY", u"=x"},
    };
    for (const Case& c : cases) {
        LanguageTable table;
        table.parse_text(c.text);
        // Checks presence first, since a key with an empty value must still be in the table.
        ASSERT_EQ(table.texts().count(c.key), 1u) << std::u16string(c.text).size();
        EXPECT_EQ(table.texts().at(c.key), c.value);
    }
}

TEST(LanguageTable, lines_without_a_key_are_skipped)
{
    LanguageTable table;
    table.parse_text(u"\n   \n=orphan\r\n\tA=1\n");
    // Only the line indented by a tab has a key; the orphan value must not be kept under an empty
    // one.
    EXPECT_EQ(table.texts().size(), 1u);
    EXPECT_EQ(table.translate(u"A"), u"1");
}

TEST(LanguageTable, missing_keys_translate_to_themselves_or_the_default)
{
    LanguageTable table;
    table.parse_text(u"EMPTY\nSLIDE_TO_UNLOCK=Slide to unlock");
    EXPECT_EQ(table.translate(u"SLIDE_TO_UNLOCK"), u"Slide to unlock");
    // Lookup respects case, so the lower-case key is missing and comes back as itself.
    EXPECT_EQ(table.translate(u"slide_to_unlock"), u"slide_to_unlock");
    EXPECT_EQ(table.translate(u"EMPTY"), u"");
    EXPECT_EQ(table.translate_or(u"NONE", u"fallback"), u"fallback");
    EXPECT_EQ(table.translate_or(u"EMPTY", u"fallback"), u"");
}

class LanguageFiles : public test_support::DeviceRootTest { };

TEST_F(LanguageFiles, eight_bit_and_utf16_files_load_and_a_failed_load_keeps_the_old_texts)
{
    // The lone byte 0xE9 is not valid UTF-8, yet it must become one character.
    test::write_file(device_root.host("l/ascii.lng"), {'A', '=', 'x', 0xE9, '\n'});
    // FF FE marks little-endian UTF-16, so the low byte of each unit goes first: 0x0416 is written
    // as 16 04.
    std::vector<std::uint8_t> wide {0xFF, 0xFE};
    for (char16_t c : std::u16string(u"A=\u0416\u2026"))
        wide.insert(wide.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
    test::write_file(device_root.host("l/wide.lng"), wide);

    LanguageTable table;
    ASSERT_TRUE(table.load(u"\\l\\ascii.lng"));
    EXPECT_EQ(table.translate(u"A").substr(0, 1), u"x");
    EXPECT_EQ(table.translate(u"A").size(), 2u) << "one character per byte";
    EXPECT_EQ(table.path(), u"\\l\\ascii.lng");

    ASSERT_TRUE(table.load(u"\\l\\wide.lng"));
    EXPECT_EQ(table.translate(u"A"), u"\u0416\u2026");

    EXPECT_FALSE(table.load(u"\\l\\gone.lng"));
    EXPECT_EQ(table.translate(u"A"), u"\u0416\u2026");
    EXPECT_EQ(table.path(), u"\\l\\wide.lng");
}

} // namespace
} // namespace gui
