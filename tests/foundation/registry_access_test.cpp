/*
 * Checks the registry helpers, which take a key path as text with the root name in front and read
 * or write one value by type. Most tests write and read through the helpers; those about odd data
 * store it with set_raw(), which calls the platform directly and so can pair a type with any size.
 * Refused reads return false and are checked to leave the caller's variable as it was.
 */
#include "foundation/registry.h"
#include "support/temp_device_root.h"

#include <string>

using namespace foundation;
using namespace platform;

namespace {

using RegistryAccessTest = test_support::DeviceRootTest;

const std::u16string hemlo = u"HKEY_CURRENT_USER\\Software\\Hemlo";

// Returns void because the ASSERT macros leave the function with a plain return; the size is in
// bytes.
void set_raw(const char16_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Hemlo", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                  &key, nullptr),
        ERROR_SUCCESS);
    // Closes the key even when the assertion below leaves early.
    CloseRegKey holder(key);
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

TEST_F(RegistryAccessTest, reading_a_missing_value_creates_the_key_and_keeps_the_default)
{
    int value = 0;
    EXPECT_FALSE(reg_read_dword(hemlo, u"Log", value));
    EXPECT_EQ(value, 0);
    HKEY key = nullptr;
    // Opening, unlike creating, fails for a missing key, so success proves that the read above
    // made it.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Hemlo", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryAccessTest, values_round_trip_by_type)
{
    // Long enough to show a read that cuts the text at a short fixed buffer.
    std::u16string long_text(300, u'x');
    ASSERT_TRUE(reg_write_string(hemlo + u"\\Corvane", u"Skin", long_text));
    ASSERT_TRUE(reg_write_dword(hemlo + u"\\Corvane", u"Lock", -5));
    ASSERT_TRUE(reg_write_string(hemlo, u"Empty", u""));

    std::u16string text = u"preset";
    // Another letter case and a trailing backslash still lead to the same key and value.
    EXPECT_TRUE(reg_read_string(hemlo + u"\\corvane\\", u"skin", text));
    EXPECT_EQ(text, long_text);
    // An empty text is a successful read and replaces the 300 characters held before.
    EXPECT_TRUE(reg_read_string(hemlo, u"Empty", text));
    EXPECT_EQ(text, u"");
    int number = 0;
    EXPECT_TRUE(reg_read_dword(hemlo + u"\\Corvane", u"Lock", number));
    EXPECT_EQ(number, -5);

    // Each type reads only as itself.
    text = u"preset";
    number = 9;
    EXPECT_FALSE(reg_read_string(hemlo + u"\\Corvane", u"Lock", text));
    EXPECT_FALSE(reg_read_dword(hemlo + u"\\Corvane", u"Skin", number));
    EXPECT_EQ(text, u"preset");
    EXPECT_EQ(number, 9);

    bool flag = false;
    // Any number but zero counts as true, here -5.
    EXPECT_TRUE(reg_read_bool(hemlo + u"\\Corvane", u"Lock", &flag));
    EXPECT_TRUE(flag);
    // With a null pointer the call only tells whether the value can be read.
    EXPECT_TRUE(reg_read_bool(hemlo + u"\\Corvane", u"Lock", nullptr));
    EXPECT_FALSE(reg_read_bool(hemlo + u"\\Corvane", u"Missing", nullptr));
}

TEST_F(RegistryAccessTest, key_paths_need_an_exact_root_name_and_a_separator)
{
    // The rows are a root in the wrong case, a root without a separator, a short alias and an
    // empty path; reading and writing refuse them alike.
    for (const char16_t* path : {u"hkey_current_user\\x", u"HKEY_CURRENT_USER", u"HKCU\\x", u""}) {
        EXPECT_FALSE(reg_write_dword(path, u"v", 1));
        int value = 3;
        EXPECT_FALSE(reg_read_dword(path, u"v", value));
    }
    std::u16string subkey;
    HKEY root = nullptr;
    // The result is what follows the root and its separator, with the trailing backslash kept.
    EXPECT_EQ(split_reg_path(u"HKEY_LOCAL_MACHINE\\Software\\Apps\\", subkey, root), u"Software\\Apps\\");
    EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
}

// A text stored without its terminator used to pick up memory never written after it.
TEST_F(RegistryAccessTest, a_text_without_terminator_ends_at_its_data)
{
    const char16_t units[] = {u'a', u'b', u'c'};
    // Six bytes for three units, so the reader must take the end from the stored size.
    set_raw(u"Raw", REG_SZ, units, sizeof units);
    std::u16string text;
    EXPECT_TRUE(reg_read_string(hemlo, u"Raw", text));
    EXPECT_EQ(text, u"abc");
}

// A number of the wrong size used to be copied over the int, past its end.
TEST_F(RegistryAccessTest, a_number_of_another_size_is_not_read)
{
    const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    set_raw(u"Wide", REG_DWORD, eight, 8);
    // Both values claim to be a DWORD, but eight and two bytes are refused, as the type needs
    // exactly four.
    set_raw(u"Short", REG_DWORD, eight, 2);
    int value = 42;
    EXPECT_FALSE(reg_read_dword(hemlo, u"Wide", value));
    EXPECT_FALSE(reg_read_dword(hemlo, u"Short", value));
    EXPECT_EQ(value, 42);
}

} // namespace
