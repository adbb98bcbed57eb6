/*
 * Checks that changing the case of a text and comparing names agree on which letters belong
 * together. A table fixes the result for chosen letters, a loop then runs every UTF-16 unit
 * through both changes and compares it with itself, and the last test does the same with a real
 * file path. The agreement matters because a program may change the case of a path before it opens
 * the file.
 */
#include "platform/state/char_case.h"

#include "platform/fs/files.h"
#include "platform/handles.h"
#include "platform/utf16.h"
#include "support/temp_device_root.h"

#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

// The unit is passed by value, so its address serves as a buffer of one unit and the caller's
// letter stays as it is.
char16_t lowered(char16_t unit)
{
    CharLowerBuff(&unit, 1);
    return unit;
}

char16_t uppered(char16_t unit)
{
    CharUpperBuff(&unit, 1);
    return unit;
}

TEST(CharCase, each_letter_lowers_and_uppers_to_its_pair)
{
    // The expected results of both directions are given for each unit, since they need not undo
    // each other: the Kelvin sign lowers to k but is left alone by uppering, and title-case 01C5
    // changes both ways.
    struct Case {
        const char* name;
        char16_t unit, lower, upper;
    };
    const Case cases[] = {
        {"A", u'A', u'a', u'A'},
        {"Greek alpha with tonos", 0x0386, 0x03AC, 0x0386},
        {"small alpha with tonos", 0x03AC, 0x03AC, 0x0386},
        {"Ukrainian ghe", 0x0490, 0x0491, 0x0490},
        {"small ukrainian ghe", 0x0491, 0x0491, 0x0490},
        {"capital DZ with caron", 0x01C4, 0x01C6, 0x01C4},
        {"title-case Dz with caron", 0x01C5, 0x01C6, 0x01C4},
        {"small dz with caron", 0x01C6, 0x01C6, 0x01C4},
        {"Greek heta", 0x0370, 0x0371, 0x0370},
        {"final sigma", 0x03C2, 0x03C2, 0x03A3},
        {"Y with diaeresis", 0x0178, 0x00FF, 0x0178},
        {"Kelvin sign", 0x212A, u'k', 0x212A},
        {"Cherokee a", 0x13A0, 0xAB70, 0x13A0},
        {"sharp s", 0x00DF, 0x00DF, 0x00DF},
        // They pair with i and I only in Turkish and Azeri.
        {"dotted capital I", 0x0130, 0x0130, 0x0130},
        {"dotless small i", 0x0131, 0x0131, 0x0131},
        {"a high surrogate", 0xD800, 0xD800, 0xD800},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lowered(c.unit), c.lower) << c.name;
        EXPECT_EQ(uppered(c.unit), c.upper) << c.name;
    }
}

// Mended fault: lowering turned U+0386 into U+03AC, which the name comparison did not take for
// the same letter, so a path lowered by the program no longer named its file.
TEST(CharCase, every_unit_lowered_or_uppered_compares_equal_to_itself_in_names)
{
    // The counter is wider than a unit on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const std::u16string unit(1, static_cast<char16_t>(code));
        ASSERT_TRUE(equal_ignoring_case(unit, std::u16string(1, lowered(unit[0])))) << std::hex << code;
        ASSERT_TRUE(equal_ignoring_case(unit, std::u16string(1, uppered(unit[0])))) << std::hex << code;
    }
}

TEST(CharCase, names_of_different_letters_stay_different)
{
    // Capital, small and final sigma count as one letter, in whatever order they stand.
    EXPECT_TRUE(equal_ignoring_case(u"\u03A3\u03C3\u03C2", u"\u03C3\u03C2\u03A3"));
    EXPECT_TRUE(equal_ignoring_case(u"\u01C4\u01C5", u"\u01C6\u01C6"));
    EXPECT_FALSE(equal_ignoring_case(u"\u0130", u"i"));
    EXPECT_FALSE(equal_ignoring_case(u"\u0131", u"I"));
    EXPECT_FALSE(equal_ignoring_case(u"\u00DF", u"s"));
    // An accent is part of the letter: alpha with tonos is not plain alpha.
    EXPECT_FALSE(equal_ignoring_case(u"\u0386", u"\u0391"));
}

class CharCaseFiles : public test_support::DeviceRootTest { };

TEST_F(CharCaseFiles, a_path_lowered_or_uppered_by_the_program_names_its_file)
{
    const std::u16string path = u"\\Temp\\\u0386\u03BB\u03C6\u03B1 \u0490 \u01C5 \u0370.txt";
    HANDLE created
        = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    for (auto change : {CharLowerBuff, CharUpperBuff}) {
        std::u16string changed = path;
        change(changed.data(), static_cast<DWORD>(changed.size()));
        // Makes sure the case did change; with an unchanged path the lookup below would prove
        // nothing.
        ASSERT_NE(changed, path);
        EXPECT_NE(GetFileAttributes(changed.c_str()), INVALID_FILE_ATTRIBUTES) << utf16_to_utf8(changed);
    }
}

} // namespace
