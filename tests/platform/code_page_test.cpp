/*
 * Tests the conversion of UTF-16 text to Windows-1252 bytes through WideCharToMultiByte. Most
 * checks go through one helper that turns a failed call into a marker string, so success and
 * failure are compared the same way; the size checks call the function directly.
 */
#include "platform/state/code_page.h"

#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

std::string narrow(const std::u16string& text, DWORD flags = 0, const char* default_char = nullptr,
    BOOL* used_default = nullptr)
{
    char out[32] = {};
    int n = WideCharToMultiByte(CP_ACP, flags, text.data(), static_cast<int>(text.size()), out, sizeof out,
        default_char, used_default);
    return n > 0 ? std::string(out, static_cast<std::size_t>(n)) : std::string("<failed>");
}

} // namespace

TEST(CodePage, windows_1252_holds_latin_1_and_its_own_high_controls)
{
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(narrow(u"A\u00E9\u00FF"), "A\xE9\xFF");
    EXPECT_EQ(narrow(u"\u20AC\u2122\u0178\u201C"), "\x80\x99\x9F\x93");
    // The five unused bytes come back as the control units of the same value.
    EXPECT_EQ(narrow(u"\u0081\u008D"), "\x81\x8D");
    // Byte 0x80 holds the euro sign, so the control unit U+0080 has no byte left to map to.
    EXPECT_EQ(narrow(u"\u0080"), "<failed>");
}

TEST(CodePage, unmappable_units_fail_unless_a_default_is_given)
{
    SetLastError(0);
    EXPECT_EQ(narrow(u"a\u0416"), "<failed>");
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    BOOL used = FALSE;
    EXPECT_EQ(narrow(u"a\u0416", 0, "?", &used), "a?");
    EXPECT_TRUE(used);
}

TEST(CodePage, composite_check_joins_a_letter_and_its_accent)
{
    EXPECT_EQ(narrow(u"e\u0301a\u0308", WC_COMPOSITECHECK), "\xE9\xE4");
    EXPECT_EQ(narrow(u"s\u030C", WC_COMPOSITECHECK), "\x9A");
    // Without the flag the accent stands alone, and the code page has no byte for it.
    EXPECT_EQ(narrow(u"e\u0301"), "<failed>");
}

TEST(CodePage, sizes_are_queried_and_checked)
{
    const char16_t text[] = u"abc";
    // A length of -1 counts the terminator too: three letters and the null make 4.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);
    char small[2];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 3, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(WideCharToMultiByte(65001, 0, text, 3, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
