/*
 * Tests reading a compiled skin: typed attributes, scaling by resolution, the pictures it needs,
 * and the files that must be refused. PropertiesImpl loads one skin in its constructor and reports
 * through has_skin() whether that worked. Properties adds load_skin, which swaps in a new skin
 * only when it loads whole, and leaves it to the caller to tell the listeners with
 * send_reload_skin.
 */
#include "gui/skin/properties.h"

#include "gui/skin/skin_fixture.h"
#include "platform/fail_switch.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

class PropertiesTest : public test_support::DeviceRootTest {
protected:
    void write_pictures(bool second = true)
    {
        test::write_bmp16(device_root.host("Skins/pic_a.bmp"), 8, 8, 0x1234);
        if (second)
            test::write_bmp16(device_root.host("Skins/pic_b.bmp"), 8, 8, 0x4321);
    }
};

TEST_F(PropertiesTest, points_and_pictures_scale_at_192_dpi_but_integers_and_defaults_do_not)
{
    write_pictures();
    PropertiesImpl skin(test::install_skin(device_root, "pictures"), 192);
    ASSERT_TRUE(skin.has_skin());
    EXPECT_EQ(skin.scale_shift(), 1);
    const SkinNode* panel = skin.find_node(u"Panel");
    // The shift of 1 doubles both parts, the negative one too: 3, -2 becomes 6, -4.
    EXPECT_EQ(skin.get_point(panel, u"border_min", {}), (Pair {6, -4}));
    // A default is handed back as given. Were it scaled, this would be 6, -4 as well.
    EXPECT_EQ(skin.get_point(panel, u"missing", {3, -2}), (Pair {3, -2}));
    EXPECT_EQ(skin.get_int(panel, u"cache", 0), 5);

    Picture src = skin.get_picture(panel, u"src", Picture());
    EXPECT_EQ(src.origin(), (Pair {2, 4}));
    EXPECT_EQ(src.border_min(), (Pair {6, 8}));
    EXPECT_EQ(src.size(), (Pair {10, 12}));
    EXPECT_EQ(src.border_max(), (Pair {14, 16}));
    EXPECT_EQ(src.shift(), 1);
    EXPECT_EQ(src.flag(), 1) << "a flag byte of 2 reads as true";
    // The name is resolved against the folder of the skin file and carries no extension.
    EXPECT_EQ(src.rep().name(), u"\\Skins\\pic_a");
}

TEST_F(PropertiesTest, scale_shift_follows_dots_per_inch)
{
    write_pictures();
    // The shift goes up at each doubling of 96 and rounds down between: 191 is still 0, 192 gives
    // 1, 383 stays at 1 and 384 gives 2.
    for (auto [dpi, shift] : {std::pair {96, 0}, {191, 0}, {192, 1}, {383, 1}, {384, 2}}) {
        PropertiesImpl skin(test::install_skin(device_root, "pictures"), dpi);
        EXPECT_EQ(skin.scale_shift(), shift) << dpi;
    }
}

TEST_F(PropertiesTest, an_attribute_asked_for_in_another_table_gives_the_default)
{
    write_pictures();
    PropertiesImpl skin(test::install_skin(device_root, "pictures"), 96);
    const SkinNode* panel = skin.find_node(u"Panel");
    // The attribute exists, but as a point. Asking for it as an integer must give the default, not
    // the bytes of the other type.
    EXPECT_EQ(skin.get_int(panel, u"border_min", -9), -9);
    EXPECT_EQ(skin.get_string(panel, u"cache", u"none"), u"none");
    EXPECT_EQ(skin.get_string(panel, u"label", u"none"), u"LABEL");
    EXPECT_EQ(skin.get_color(panel, u"tint", {}), (Colour {10, 20, 30, 255}));
    EXPECT_EQ(skin.get_color(panel, u"label", Colour {1, 2, 3, 4}), (Colour {1, 2, 3, 4}));
    EXPECT_EQ(skin.get_font(panel, u"font", Font()).desc().size, 9);
    EXPECT_TRUE(skin.get_picture(panel, u"label", Picture()).is_empty());
}

TEST_F(PropertiesTest, a_missing_second_picture_fails_the_skin_and_load_skin_keeps_the_old_one)
{
    write_pictures();
    Properties properties;
    ASSERT_TRUE(properties.load_skin(test::install_skin(device_root, "pictures"), 96));
    // The first picture is still there, so this shows that one missing picture is enough to refuse
    // the whole skin.
    std::filesystem::remove(device_root.host("Skins/pic_b.bmp"));
    // Installs the same skin under a second name, so the path checked below tells which of the two
    // is in use.
    std::u16string broken = test::install_skin(device_root, "pictures", "broken");
    EXPECT_FALSE(PropertiesImpl(broken, 96).has_skin());
    EXPECT_FALSE(properties.load_skin(broken, 96));
    EXPECT_EQ(properties.skin_path(), u"\\Skins\\pictures.skin");
    EXPECT_NE(properties.find_node(u"Panel"), nullptr);
}

TEST_F(PropertiesTest, load_skin_replaces_the_skin_and_keeps_language_and_listeners)
{
    write_pictures();
    struct Counting final : SkinListener {
        using SkinListener::SkinListener;
        void reload_skin(PropertiesImpl&) override { ++calls; }
        int calls = 0;
    };
    Properties properties;
    Counting listener(properties);
    // Starts from a skin without the panel, so finding the node after the second load proves the
    // replacement.
    ASSERT_TRUE(properties.load_skin(test::install_skin(device_root, "empty"), 96));
    EXPECT_EQ(properties.find_node(u"Panel"), nullptr);
    ASSERT_TRUE(properties.load_skin(test::install_skin(device_root, "pictures"), 96));
    EXPECT_NE(properties.find_node(u"Panel"), nullptr);
    // Loading twice has told the listener nothing; only the explicit call below does. A caller
    // that forgets it leaves listeners bound to the old skin.
    EXPECT_EQ(listener.calls, 0);
    properties.send_reload_skin();
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(PropertiesTest, missing_short_and_foreign_files_are_no_skin)
{
    EXPECT_FALSE(PropertiesImpl(u"\\Skins\\none.skin", 96).has_skin());
    std::vector<std::uint8_t> bytes = test::read_bytes(test::fixture_skin("empty"));
    // One byte short of a complete file is already enough for refusal.
    bytes.pop_back();
    test::write_file(device_root.host("Skins/short.skin"), bytes);
    EXPECT_FALSE(PropertiesImpl(u"\\Skins\\short.skin", 96).has_skin());
    // This picture really exists, so a missing file of that name cannot be what makes the load
    // below fail.
    test::write_bmp16(device_root.host("Skins/outside.bmp"), 1, 1, 0);
    EXPECT_FALSE(PropertiesImpl(test::install_skin(device_root, "climbing"), 96).has_skin());
}

// Guards the fault where a read that fell short went on with a half-filled buffer.
TEST_F(PropertiesTest, a_skin_file_that_reads_short_is_no_skin)
{
    std::u16string path = test::install_skin(device_root, "empty");
    // The same path loads before the failure is switched on, so the refusal afterwards is due to
    // the read alone.
    ASSERT_TRUE(PropertiesImpl(path, 96).has_skin());
    platform::ScopedFailure failing_read("ReadFile");
    EXPECT_FALSE(PropertiesImpl(path, 96).has_skin());
}

TEST(PictureNames, names_that_would_leave_the_skin_folder_are_refused)
{
    for (const char16_t* bad :
        {u"../x", u"a/../../x", u"..\\x", u"\\Windows\\x", u"/etc/x", u"C:x", u"%app_path%/x", u"..", u""})
        EXPECT_FALSE(is_safe_picture_name(bad)) << std::u16string(bad).size();
    // Two dots matter only when they are a whole path component, so "a..b" and "..x" are ordinary
    // names.
    for (const char16_t* good : {u"bg", u"icons/phone", u"a..b", u"..x"})
        EXPECT_TRUE(is_safe_picture_name(good));
}

TEST(SkinListeners, listeners_join_in_order_leave_on_destruction_and_survive_their_properties)
{
    struct Recording final : SkinListener {
        Recording(PropertiesImpl& p, std::vector<int>& log, int tag)
            : SkinListener(p)
            , log(log)
            , tag(tag)
        {
        }
        void reload_skin(PropertiesImpl&) override { log.push_back(tag); }
        // Shared by all the listeners of the test, so it records the order between them and not
        // just a count for each.
        std::vector<int>& log;
        int tag;
    };
    std::vector<int> log;
    auto properties = std::make_unique<PropertiesImpl>();
    Recording first(*properties, log, 1);
    {
        Recording gone(*properties, log, 2);
    }
    Recording third(*properties, log, 3);
    properties->send_reload_skin();
    // The one destroyed at the end of its block is gone from the list, and the later one still
    // follows the first.
    EXPECT_EQ(log, (std::vector<int> {1, 3}));
    // A listener that outlives its properties must not reach back into them.
    properties.reset();
    // The link is cleared when the properties go. The listeners still alive here are destroyed
    // afterwards and must not try to leave a list that no longer exists.
    EXPECT_EQ(first.properties(), nullptr);
}

} // namespace
} // namespace gui
