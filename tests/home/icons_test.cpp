/*
 * Checks what create_icon makes of a key, chiefly the fixed plus and task icons: their class,
 * label, saved bytes and click. Saving writes to a ByteSink in memory. A click runs from the grid
 * to the icon and out as a notification, which Heard collects for the test to read. Unknown keys
 * give null, while a skin that lacks a part throws.
 */
#include "byte_sink.h"
#include "device/notification_center.h"
#include "device/notification_listener.h"
#include "foundation/buffered_writer.h"
#include "gui/elements/text_element.h"
#include "gui/graphics/render_surface.h"
#include "gui/skin/pelkor.h"
#include "home/icons/create_icon.h"
#include "home/icons/fixed_icons.h"
#include "home_fixture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using home::create_icon;

using test::ByteSink;

class Heard final : public device::NotificationListener {
public:
    // Keeps a copy, so the test can read the notification after its delivery has ended.
    void on_notification(const device::Notification& n) override { seen.push_back(n); }
    std::vector<device::Notification> seen;
};

class IconFactory : public test::HomeSkinTest { };

TEST_F(IconFactory, only_exact_keys_of_the_table_make_an_icon)
{
    // A null icon also casts to null, so one check covers both no icon and the wrong class.
    EXPECT_NE(dynamic_cast<home::PlusIcon*>(create_icon(u"plus", *skin, home::Label::shown).get()), nullptr);
    EXPECT_NE(dynamic_cast<home::TaskIcon*>(create_icon(u"task", *skin, home::Label::shown).get()), nullptr);
    // Matching is exact: other case, a trailing space or an empty key give null, not an exception.
    for (const char16_t* key : {u"Plus", u"", u"plus ", u"Link", u"nothing"})
        EXPECT_EQ(create_icon(key, *skin, home::Label::shown), nullptr)
            << std::string(key, key + std::char_traits<char16_t>::length(key));
}

TEST_F(IconFactory, fixed_icons_cannot_be_deleted_and_show_their_translated_label)
{
    struct Case {
        const char16_t* key;
        const char16_t* label;
    };
    for (const Case c : {Case {u"plus", u"Plus menu"}, Case {u"task", u"Programs"}}) {
        auto icon = create_icon(c.key, *skin, home::Label::hidden);
        auto* fixed = dynamic_cast<home::FixedIcon*>(icon.get());
        ASSERT_NE(fixed, nullptr);
        EXPECT_FALSE(fixed->removable());
        EXPECT_EQ(fixed->label()->text(), c.label);
        EXPECT_FALSE(fixed->label()->visible());
        // Must be harmless to call although this icon can never be deleted.
        fixed->show_delete_mark(true);
    }
}

TEST_F(IconFactory, a_fixed_icon_saves_its_page_its_key_and_an_empty_parameter)
{
    auto plus = create_icon(u"plus", *skin, home::Label::shown);
    ByteSink sink;
    ASSERT_TRUE(plus->save(sink, 2));
    // The page as four bytes, low byte first, then the key's length in characters and its UTF-16
    // units, then length 0 for the empty parameter.
    EXPECT_EQ(sink.data, (std::vector<std::uint8_t> {2, 0, 0, 0, 4, 'p', 0, 'l', 0, 'u', 0, 's', 0, 0}));
}

TEST_F(IconFactory, a_click_posts_the_icons_flag_with_its_centre)
{
    device::NotificationCenter centre;
    Heard heard;
    auto grid = make_grid();
    ASSERT_EQ(grid->insert_icon(0, 0, tile(u"a")), nullptr);
    ASSERT_EQ(grid->insert_icon(0, 1, create_icon(u"task", *skin, home::Label::shown)), nullptr);
    ASSERT_EQ(grid->insert_icon(0, 2, create_icon(u"plus", *skin, home::Label::shown)), nullptr);
    // Three seconds of frames bring the icons to rest, since the clicks below aim at their final
    // cells.
    for (int i = 0; i < 60; ++i)
        grid->life_cycle(0.05);

    // The task icon stands in the second cell (60, 0) of 60 by 80 pixels.
    grid->mouse_button({70, 10, 1000, 0, 1, 0});
    grid->mouse_button({70, 10, 1050, 0, 0, 0});
    grid->mouse_button({130, 10, 1100, 0, 1, 0});
    grid->mouse_button({130, 10, 1150, 0, 0, 0});
    ASSERT_EQ(heard.seen.size(), 2u);
    EXPECT_EQ(heard.seen[0].flags[10], 1);
    EXPECT_EQ(heard.seen[0].flags[0], 0);
    // The centre of the icon, 60 + 30 and 0 + 40, and not the pen's (70, 10). For plus in the
    // third cell it is 120 + 30.
    EXPECT_EQ(heard.seen[0].x, 90);
    EXPECT_EQ(heard.seen[0].y, 40);
    EXPECT_EQ(heard.seen[1].flags[0], 1);
    EXPECT_EQ(heard.seen[1].x, 150);
}

TEST_F(IconFactory, a_skin_without_the_node_or_a_child_makes_no_icon)
{
    gui::PropertiesImpl broken(test::install_skin(device_root, "home_broken"), 96);
    ASSERT_TRUE(broken.has_skin());
    // The two exceptions differ: the first is for an icon node missing altogether, the second for
    // a node that lacks a child.
    EXPECT_THROW(create_icon(u"plus", broken, home::Label::shown), pelkor::NodeNotFoundInSkin);
    EXPECT_THROW(create_icon(u"task", broken, home::Label::shown), pelkor::NodeNotFound);
}

} // namespace
