/*
 * Checks the text helpers: number parsing and formatting, conversion between narrow and wide
 * strings, case mapping, appending and editing. The parsing tests run tables of cases through one
 * loop, passing a begin and end pointer and reading back both the value and the returned stop
 * position, where null means failure. The other tests call a helper directly and compare the whole
 * result. Several give the output string old contents first, to show whether a call replaces them,
 * appends to them or leaves them alone.
 */
#include "foundation/strings.h"

#include <climits>
#include <gtest/gtest.h>

using namespace foundation;

namespace {

struct IntCase {
    std::u16string text;
    bool parses;
    int value;
    // Number of units consumed from the start of the text, leading blanks and sign included: "
    // -12x" stops at 5, on the x. Rows that fail to parse do not compare it.
    std::size_t end;
};

struct DoubleCase {
    std::u16string text;
    bool parses;
    double value;
    std::size_t end;
};

} // namespace

TEST(ParseInt, reads_signs_blanks_and_stops_at_the_first_non_digit)
{
    const IntCase cases[] = {
        {u"  -12x", true, -12, 5},
        {u"+7", true, 7, 2},
        {u"-", false, 0, 0},
        {u"   ", false, 0, 0},
        {u"", false, 0, 0},
        {u"x1", false, 0, 0},
        {u"- 1", false, 0, 0},
        {u"\t42 ", true, 42, 3},
        {u"2147483647", true, INT_MAX, 10},
        {u"-2147483648", true, INT_MIN, 11},
    };
    for (const auto& c : cases) {
        // 99 is no row's expected value, so the check in the failing branch proves that a failed
        // parse leaves the caller's variable alone.
        int value = 99;
        const char16_t* end = parse_int(c.text.data(), c.text.data() + c.text.size(), value);
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // This must be an ASSERT: a null end where success was expected would otherwise reach the
        // pointer subtraction below.
        ASSERT_EQ(end != nullptr, c.parses);
        if (c.parses) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(static_cast<std::size_t>(end - c.text.data()), c.end);
        } else {
            EXPECT_EQ(value, 99);
        }
    }
}

// Guards against signed overflow while accumulating: the value wraps modulo 2^32.
TEST(ParseInt, digits_beyond_the_32_bit_range_wrap_without_undefined_behaviour)
{
    // Reduced modulo 2^32 this leaves 1, and the parse still counts as a success.
    std::u16string text = u"4294967297"; // 2^32 + 1
    int value = 0;
    ASSERT_NE(from_string_int(value, text.data(), text.data() + text.size()), nullptr);
    EXPECT_EQ(value, 1);
    // The digits are 2^31 + 1; negated modulo 2^32 they give 2^31 - 1, so a number just below the
    // range comes back as INT_MAX.
    text = u"-2147483649";
    ASSERT_NE(parse_int(text.data(), text.data() + text.size(), value), nullptr);
    EXPECT_EQ(value, INT_MAX);
}

TEST(ParseDouble, reads_fractions_exponents_and_signs)
{
    // Digits may be missing on one side of the point but not on both. Blanks are accepted between
    // the e and its signed exponent, while an e with no digits after it fails the whole number
    // instead of yielding the part before it.
    const DoubleCase cases[] = {
        {u".5", true, 0.5, 2},
        {u"5.", true, 5.0, 2},
        {u"1.5e3", true, 1500.0, 5},
        {u"1e -2", true, 0.01, 5},
        {u"-2.25E+1x", true, -22.5, 8},
        {u" 3.x", true, 3.0, 3},
        {u"1e", false, 0, 0},
        {u"e5", false, 0, 0},
        {u".", false, 0, 0},
        {u"-", false, 0, 0},
        {u"1ex", false, 0, 0},
    };
    for (const auto& c : cases) {
        double value = 99;
        const char16_t* end = from_string_double(value, c.text.data(), c.text.data() + c.text.size());
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        ASSERT_EQ(end != nullptr, c.parses);
        if (c.parses) {
            EXPECT_DOUBLE_EQ(value, c.value);
            EXPECT_EQ(static_cast<std::size_t>(end - c.text.data()), c.end);
        }
    }
}

TEST(NumberText, formats_ints_and_doubles_like_printf)
{
    EXPECT_EQ(format_int(-42).view(), "-42");
    EXPECT_EQ(format_int(INT_MIN).view(), "-2147483648");
    // Six decimals are written, as with %f. The largest double therefore needs 309 digits, the
    // point and 6 decimals, which makes the 316 below.
    EXPECT_EQ(format_double(1.5).view(), "1.500000");
    EXPECT_EQ(format_double(-0.25).view(), "-0.250000");
    // The largest double still fits whole.
    EXPECT_EQ(format_double(1.7976931348623157e308).view().size(), 316u);
}

TEST(Conversions, widening_keeps_every_byte_as_the_unit_of_the_same_value)
{
    // The last two bytes are negative where char is signed. Widening has to go through an unsigned
    // value, or 0xE9 would turn into 0xFFE9.
    const char bytes[] = {'A', '1', static_cast<char>(0xE9), static_cast<char>(0x80)};
    // The old contents show that the range conversion replaces the string and does not append to
    // it.
    std::u16string wide = u"old";
    EXPECT_EQ(to_wide_range(wide, bytes, bytes + 2), bytes + 2);
    EXPECT_EQ(wide, u"A1");
    bytes_to_wide(bytes, 4, wide);
    EXPECT_EQ(wide, (std::u16string {u'A', u'1', 0xE9, 0x80}));
    EXPECT_TRUE(narrow_to_wide(std::string(bytes, 4), wide));
    EXPECT_EQ(wide.size(), 4u);
}

TEST(Conversions, narrowing_goes_through_windows_1252)
{
    // The euro sign is 0x80 in this code page. The expected literal is split because a hex escape
    // takes in every hex digit that follows, so the 5 would become part of the escape.
    EXPECT_EQ(to_narrow(u"Caf\u00E9 \u20AC5"),
        "Caf\xE9 \x80"
        "5");
    EXPECT_EQ(to_narrow(u""), "");
    // A unit the code page cannot hold fails the whole text.
    EXPECT_EQ(to_narrow(u"a\u4E2Db"), "");
    std::string out = "kept";
    std::u16string han = u"\u4E2D";
    EXPECT_EQ(to_narrow_range(out, han.data(), han.data() + han.size()), nullptr);
}

// Guards the trailing NULs that composition used to leave behind.
TEST(Conversions, narrowing_a_composed_accent_keeps_only_the_bytes_converted)
{
    // Six units go in and five bytes come out, since the e and the combining accent join into one
    // character. The output must be sized by the bytes converted, not by the input length.
    std::u16string text = u"Rene\u0301!";
    std::string out;
    ASSERT_TRUE(to_multibyte(text.data(), text.size(), out));
    EXPECT_EQ(out, "Ren\xE9!");
}

TEST(Case, lower_and_upper_copies_map_accented_and_cyrillic_letters)
{
    EXPECT_EQ(to_lower_copy(u"\u00C4BC \u0416\u0160x"), u"\u00E4bc \u0436\u0161x");
    // The last letter goes from U+00FF to U+0178, so upper case can lie outside the block of its
    // lower case. The distance also varies: 0x20 for the Cyrillic pair, 1 for U+0160 and U+0161.
    EXPECT_EQ(to_upper_copy(u"\u00E4bc \u0436\u0161\u00FF"), u"\u00C4BC \u0416\u0160\u0178");
}

TEST(Append, functions_chain_and_format_numbers)
{
    std::u16string wide;
    // Each append returns the string it was given, so the innermost call runs first and the text
    // grows from left to right.
    append_int(append_narrow_text(append_text(wide, u"n="), "#"), -5);
    append_string(wide, u"!");
    EXPECT_EQ(wide, u"n=#-5!");

    std::string narrow;
    EXPECT_EQ(append_point(narrow, 3, -4), "3 -4");
    EXPECT_EQ(append_narrow_int(append_narrow_cstr(narrow, ";"), 12), "3 -4;12");
}

TEST(Edits, prefixes_are_exact_and_strip_leaves_rest_untouched_on_mismatch)
{
    std::u16string rest = u"untouched";
    EXPECT_TRUE(has_prefix(u"HKEY_X", u"HKEY_"));
    EXPECT_FALSE(has_prefix(u"hkey_x", u"HKEY_"));
    // The text is shorter than the prefix, so this must count as a mismatch without reading past
    // its end.
    EXPECT_FALSE(strip_prefix(u"HK", u"HKEY_", rest));
    EXPECT_EQ(rest, u"untouched");
    EXPECT_TRUE(strip_prefix(u"%app_path%/a", u"%app_path%", rest));
    EXPECT_EQ(rest, u"/a");
}

TEST(Edits, replace_all_never_matches_inside_a_replacement)
{
    // The search goes on behind the inserted text. If it looked at the replacement again, the new
    // a's would match without end.
    EXPECT_EQ(replace_all(u"aXa", u"a", u"aa"), u"aaXaa");
    EXPECT_EQ(replace_all(u"a/b/c", u"/", u"\\"), u"a\\b\\c");
    // An empty pattern matches nothing and gives the text back unchanged.
    EXPECT_EQ(replace_all(u"abc", u"", u"z"), u"abc");
    // Matches are taken from the left and do not overlap: four a's hold two pairs, not three.
    EXPECT_EQ(replace_all(u"aaaa", u"aa", u"b"), u"bb");
}

TEST(Edits, remove_chars_drops_every_unit_of_the_set)
{
    EXPECT_EQ(remove_chars(u"(01) 23-45", u"()- "), u"012345");
}

TEST(BoolText, gives_the_first_lower_case_rows)
{
    std::string_view text;
    ASSERT_TRUE(bool_text(true, text));
    EXPECT_EQ(text, "true");
    ASSERT_TRUE(bool_text(false, text));
    EXPECT_EQ(text, "false");
}

TEST(WideBuffer, is_set_until_freed)
{
    WideBuffer buffer(64);
    EXPECT_TRUE(is_set(buffer));
    // Index 63 is the last unit of the 64 asked for, and it reads as zero before anything has been
    // written.
    EXPECT_EQ(buffer.get()[63], u'\0');
    buffer.free_buffer();
    EXPECT_FALSE(is_set(buffer));
    EXPECT_FALSE(is_set(WideBuffer {}));
}
