/*
 * Checks that an icon list owns the icons given to it and that its names and positions survive a
 * trip through the cache file. The cache stores no pictures, so loading has an effect only on a
 * list that already holds icons. The tests compare the file byte by byte and then feed it unusable
 * contents.
 */
#include "device/icon_list.h"

#include "platform/gdi/icons.h"
#include "support/temp_device_root.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

class IconListTest : public test_support::DeviceRootTest {
protected:
    std::string cache_bytes() const
    {
        std::ifstream in(device_root.host("Program Files/Corvane/settings_cache.db"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static platform::HICON new_icon() { return platform::open_image_icon("default", 32, 32); }
};

TEST_F(IconListTest, names_find_their_latest_icon_and_every_icon_is_destroyed_with_the_list)
{
    const int before = platform::open_icon_count();
    {
        device::IconList list;
        auto first = list.add(new_icon(), u"a");
        auto second = list.add(new_icon(), u"a");
        EXPECT_NE(first, second);
        EXPECT_EQ(list.find(u"a"), second);
        EXPECT_EQ(list.find(u"b"), nullptr);
        list.add(nullptr, u"b");
        EXPECT_EQ(list.find(u"b"), nullptr);
        // Both icons added as a are still open here: the newer one takes over the name, but the
        // older stays held until the list goes.
        EXPECT_EQ(platform::open_icon_count(), before + 2);
    }
    EXPECT_EQ(platform::open_icon_count(), before);
}

TEST_F(IconListTest, the_cache_holds_the_names_in_order_with_their_positions)
{
    device::IconList empty;
    ASSERT_TRUE(device::save_icon_cache(empty, device::applet_icon_cache_path));
    EXPECT_EQ(cache_bytes(), std::string(4, '\0'));

    device::IconList list;
    list.add(new_icon(), u"b");
    list.add(new_icon(), u"a");
    ASSERT_TRUE(device::save_icon_cache(list, device::applet_icon_cache_path));
    // The file is a four-byte count, low byte first, then per name a length byte, its UTF-16 units
    // and a four-byte position. Names are sorted, so a comes first with position 1, having been
    // added second. The length is passed because the zeros would end a plain C string.
    EXPECT_EQ(cache_bytes(),
        std::string("\x02\0\0\0"
                    "\x01"
                    "a\0"
                    "\x01\0\0\0"
                    "\x01"
                    "b\0"
                    "\0\0\0\0",
            4 + 7 + 7));
}

// The file names icons that are not in it: read into an empty list, no entry takes effect,
// and no entry can point outside the icons held.
TEST_F(IconListTest, cache_entries_take_effect_only_for_icons_held)
{
    device::IconList saved;
    saved.add(new_icon(), u"a");
    ASSERT_TRUE(device::save_icon_cache(saved, device::applet_icon_cache_path));

    device::IconList fresh;
    EXPECT_FALSE(device::load_icon_cache(fresh, device::applet_icon_cache_path));
    EXPECT_EQ(fresh.find(u"a"), nullptr);

    device::IconList holding;
    auto icon = holding.add(new_icon(), u"x");
    EXPECT_TRUE(device::load_icon_cache(holding, device::applet_icon_cache_path));
    // The saved entry maps a to position 0, which in this list is the icon added as x.
    EXPECT_EQ(holding.find(u"a"), icon);

    // One entry puts y at position 5 while the list holds one icon, so the load fails. The file
    // after it claims 0xFFFFFFFF entries and ends there.
    std::ofstream(device_root.host("Program Files/Corvane/settings_cache.db"), std::ios::binary)
        << std::string("\x01\0\0\0\x01y\0\x05\0\0\0", 11);
    EXPECT_FALSE(device::load_icon_cache(holding, device::applet_icon_cache_path));
    EXPECT_EQ(holding.find(u"y"), nullptr);
    std::ofstream(device_root.host("Program Files/Corvane/settings_cache.db"), std::ios::binary)
        << std::string("\xFF\xFF\xFF\xFF", 4);
    EXPECT_FALSE(device::load_icon_cache(holding, device::applet_icon_cache_path));
    EXPECT_FALSE(device::load_icon_cache(holding, u"%app_path%/missing.db"));
}

} // namespace
