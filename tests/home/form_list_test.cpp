/*
 * Tests the chooser form, which lists a map of applets as rows to be checked and posts the keys of
 * the checked ones. The fixture starts an application, a device with filled applets and the form,
 * and a notification log catches what the form posts. Tests show a map under a form key, then work
 * through activated rows, taps or posted notifications. Rows are examined mostly on fresh items
 * made through the form, so a result does not depend on which rows the list has on screen.
 */
#include "home/forms/form_list.h"

#include "device/device.h"
#include "forms_fixture.h"
#include "foundation/strings.h"
#include "home/forms/applet_item.h"

#include <algorithm>

namespace {

using home::AppletItem;
using home::FormList;

// Makes an applet with only a kind and a title; the other fields keep their defaults, so such an
// applet carries no link path set by the test.
device::Applet applet(const std::u16string& kind, const std::u16string& title)
{
    device::Applet made;
    made.kind = kind;
    made.title = title;
    return made;
}

// The chooser over the demo device: its start-menu programs and its settings applets.
class ChooserTest : public ::testing::Test {
protected:
    // The display is chosen before start builds the application. If an ASSERT in start fails here,
    // GoogleTest skips the test body.
    void SetUp() override
    {
        setenv("CORVANE_DISPLAY", "headless", 1);
        start();
    }
    void TearDown() override { stop(); }

    // The order matters: the screen settings are written before the application is built, the
    // applets are filled before a form can show them, and language and skin are loaded before the
    // form is made from the properties. The default size serves most tests; the last one calls
    // this again for each screen size.
    void start(test::ScreenSize size = {})
    {
        ASSERT_TRUE(platform::set_host_setting("screen_width", std::to_string(size.width)));
        ASSERT_TRUE(platform::set_host_setting("screen_height", std::to_string(size.height)));
        ASSERT_TRUE(platform::set_host_setting("screen_dpi", std::to_string(size.dpi)));
        app = std::make_unique<gui::Application>(u"Corvane");
        phone = std::make_unique<device::Device>(nullptr);
        phone->fill_application_applets();
        phone->fill_settings_applets();
        ASSERT_TRUE(gui::load_language_choice(properties, u"Corvane"));
        ASSERT_TRUE(gui::load_skin_choice(properties, u"Corvane", {}, size.dpi));
        screen = platform::create_memory_surface(size.width, size.height);
        posted = std::make_unique<test::NotificationLog>();
        form = std::make_unique<FormList>(properties);
    }

    // Takes down in the reverse order of start, the form first and the application last. Resetting
    // an empty pointer does nothing, so TearDown may follow a test that has already stopped.
    void stop()
    {
        form.reset();
        posted.reset();
        phone.reset();
        app.reset();
    }

    // Runs frames of 0.04 seconds until no transition is left, but at least four, since i must
    // exceed 2. After 50 frames, two seconds of animation, it gives up without failing the test.
    void settle()
    {
        for (int i = 0; i < 50; ++i) {
            app->animate(0.04);
            gui::RenderTarget target(*screen);
            app->paint_frame(target);
            if (app->transition() == nullptr && i > 2)
                return;
        }
    }

    // Presses and releases at the centre of the element. The release is a copy of the press, so
    // both fall on the same point and only the button state and the time differ. The events go
    // through the application, so the form has to be the one that receives input.
    void tap(gui::Element& element)
    {
        gui::PointerEvent press;
        press.x = element.position().x + element.size().x / 2;
        press.y = element.position().y + element.size().y / 2;
        press.down = 1;
        app->dispatch_pointer(press);
        gui::PointerEvent release = press;
        release.down = 0;
        release.time = 50;
        app->dispatch_pointer(release);
    }

    // Has the form make the row for an index and then updates it as the list would on a refresh.
    // The index is set before the update, which needs to know which row it fills. Ownership moves
    // from the general element pointer to the typed one only after the cast has succeeded; on null
    // the element is still freed by its first owner.
    std::unique_ptr<AppletItem> row(int index)
    {
        std::unique_ptr<gui::Element> made;
        form->create_item(made, *form->list(), index);
        auto* item = dynamic_cast<AppletItem*>(made.get());
        if (item == nullptr)
            return nullptr;
        made.release();
        item->index = index;
        item->update(*form->list(), gui::RowPlacement::refreshed);
        return std::unique_ptr<AppletItem>(item);
    }

    // Makes every row anew, including those that the list has not put on screen, and reads the
    // title each one displays.
    std::vector<std::u16string> row_titles()
    {
        std::vector<std::u16string> titles;
        for (int i = 0; i < form->list()->count(); ++i)
            titles.push_back(row(i)->title()->text());
        return titles;
    }

    // Members are destroyed in reverse order, so the device's files, declared first, outlast all
    // that was started on them.
    test_support::TempDeviceRoot device_root {test_support::RootContents::demo};
    home::HomeKinds home_kinds;
    gui::Properties properties;
    std::unique_ptr<gui::Application> app;
    std::unique_ptr<device::Device> phone;
    std::unique_ptr<platform::Surface> screen;
    std::unique_ptr<test::NotificationLog> posted;
    std::unique_ptr<FormList> form;
};

TEST_F(ChooserTest, the_programs_are_listed_by_title_without_case_each_with_its_link_icon)
{
    const auto& programs = phone->get_application_applets();
    ASSERT_GT(programs.size(), 3u);
    form->show(programs, u"link");
    settle();
    EXPECT_EQ(app->top_form(), form.get());

    const std::vector<std::u16string> titles = row_titles();
    ASSERT_EQ(titles.size(), programs.size());
    // The comparison is strict, so neighbours whose titles differ only in case pass in either
    // order.
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(), [](const auto& a, const auto& b) {
        return foundation::to_lower_copy(a) < foundation::to_lower_copy(b);
    }));
    for (int i = 0; i < form->list()->count(); ++i) {
        // A row entry pairs the map's key with the title. The key leads back to the applet, and at
        // throws if the form made up a key that the map does not hold.
        const auto& [key, title] = form->row_entries()[static_cast<std::size_t>(i)];
        const device::Applet& shown = programs.at(key);
        SCOPED_TRACE(std::string(title.begin(), title.end()));
        EXPECT_EQ(title, shown.title);
        const auto item = row(i);
        EXPECT_FALSE(item->check_mark()->visible());
        // A link shows its own icon; another kind shows a picture of the skin named after it, so a
        // kind "profile" needs a child "image_profile".
        if (shown.kind == u"link") {
            // The icon is taken into the device's list under the link path as the row is made.
            EXPECT_TRUE(item->icon_node()->visible());
            EXPECT_NE(phone->find_applet_icon(shown.link_path), nullptr);
        } else {
            EXPECT_FALSE(item->icon_node()->visible());
            ASSERT_NE(item->picture_source(), nullptr);
            EXPECT_EQ(item->picture_source()->id(), u"image_" + shown.kind);
        }
    }
}

TEST_F(ChooserTest, the_profile_row_shows_the_picture_of_the_sound_mode_when_it_is_made)
{
    const auto& settings = phone->get_settings_applets();
    form->show(settings, u"setting");
    const auto& rows = form->row_entries();
    // Rows are sorted by title, so the position of the profile row is not known beforehand and is
    // found through the applet's kind.
    const auto profile = std::find_if(rows.begin(), rows.end(),
        [&](const auto& entry) { return settings.at(entry.first).kind == u"profile"; });
    ASSERT_NE(profile, rows.end());
    const int index = static_cast<int>(profile - rows.begin());
    for (const auto& [mode, child] : {std::pair {device::SoundMode::ring, u"image_profile0"},
             std::pair {device::SoundMode::vibrate, u"image_profile1"},
             std::pair {device::SoundMode::silent, u"image_profile2"}}) {
        // The mode is set before the row is made, and each pass makes a new row, so the picture
        // reflects the mode at that moment.
        phone->set_sound_mode(mode);
        const auto item = row(index);
        ASSERT_NE(item->picture_source(), nullptr);
        EXPECT_EQ(item->picture_source()->id(), child);
        // Checks the image that is displayed as well as the child it should come from; the right
        // child alone would not show that its image was taken over.
        EXPECT_TRUE(item->picture()->image().equals(item->picture_source()->image()));
    }
    // The control-panel applets show their own icons.
    for (int i = 0; i < form->list()->count(); ++i) {
        const auto& shown = settings.at(rows[static_cast<std::size_t>(i)].first);
        if (shown.kind == u"setting") {
            EXPECT_TRUE(row(i)->icon_node()->visible());
        }
    }
}

TEST_F(ChooserTest, confirm_posts_the_checked_keys_in_row_order_with_the_form_key_and_closes)
{
    const FormList::AppletMap programs {{u"k1", applet(u"notes", u"Notes")},
        {u"k2", applet(u"calc", u"calc")}, {u"k3", applet(u"camera", u"Camera")},
        {u"k4", applet(u"pword", u"Word")}};
    // Sorted by title the rows are calc (k2), Camera (k3), Notes (k1) and Word (k4), which differs
    // from the order of the keys.
    form->show(programs, u"link");
    settle();
    const auto& rows = form->row_entries();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].second, u"calc");
    EXPECT_EQ(rows[1].second, u"Camera");
    EXPECT_EQ(rows[2].second, u"Notes");

    // Row 3 and row 0 are checked, row 1 is checked and unchecked again, and index 7 lies past the
    // four rows and must change nothing. That leaves true, false, false, true.
    form->on_item_activated(*form->list(), 3);
    form->on_item_activated(*form->list(), 0);
    form->on_item_activated(*form->list(), 1);
    form->on_item_activated(*form->list(), 1);
    form->on_item_activated(*form->list(), 7);
    EXPECT_EQ(form->selection(), (std::vector<bool> {true, false, false, true}));
    EXPECT_TRUE(row(0)->check_mark()->visible());
    EXPECT_FALSE(row(1)->check_mark()->visible());
    // The rows made above are new ones. This looks at the item already in the list, if there is
    // one, which must have taken on the check mark too.
    if (gui::ItemElement* shown = form->list()->item(0)) {
        auto* item = dynamic_cast<AppletItem*>(shown);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->check_mark()->visible());
    }

    tap(*form->confirm_button());
    ASSERT_EQ(posted->count(3), 1);
    // Row 3 was activated before row 0, yet k2 comes before k4: the names follow the rows, not the
    // order of the taps.
    EXPECT_EQ(posted->posted.back().names, (std::vector<std::u16string> {u"k2", u"k4"}));
    EXPECT_EQ(posted->posted.back().key, u"link");
    // The form counts as closed as soon as the tap is handled, while the stack is looked at only
    // after the transition.
    EXPECT_FALSE(form->is_shown());
    settle();
    EXPECT_NE(app->top_form(), form.get());
}

TEST_F(ChooserTest, rows_are_sorted_by_their_lower_case_titles_code_unit_by_code_unit)
{
    const FormList::AppletMap applets {{u"1", applet(u"notes", u"Notes")}, {u"2", applet(u"calc", u"calc")},
        {u"3", applet(u"pword", u"Zebra")}, {u"4", applet(u"pxl", u"\u00C4rzte")},
        {u"5", applet(u"ppt", u"alpha")}};
    form->show(applets, u"link");
    // In lower case "alpha" and "calc" come before "notes". The last title starts with a letter
    // above U+007A, the code of "z", in either case, so it follows "Zebra" where a dictionary
    // order would put it near "alpha".
    EXPECT_EQ(
        row_titles(), (std::vector<std::u16string> {u"alpha", u"calc", u"Notes", u"Zebra", u"\u00C4rzte"}));
    std::vector<std::u16string> keys;
    for (const auto& [key, title] : form->row_entries())
        keys.push_back(key);
    // The keys must travel with their titles when the rows are sorted; key 5 belongs to "alpha"
    // and so comes first.
    EXPECT_EQ(keys, (std::vector<std::u16string> {u"5", u"2", u"1", u"3", u"4"}));
}

TEST_F(ChooserTest, an_empty_map_gives_an_empty_list_and_confirm_posts_no_names_with_the_key)
{
    const FormList::AppletMap none;
    form->show(none, u"setting");
    settle();
    EXPECT_EQ(form->list()->count(), 0);
    // The click is handed straight to the form, so this test does not depend on where the button
    // lies.
    form->on_click(*form->confirm_button(), {});
    ASSERT_EQ(posted->count(3), 1);
    EXPECT_TRUE(posted->posted.back().names.empty());
    // The key is what tells the receiver which group was being chosen, and it is sent even when
    // there are no names.
    EXPECT_EQ(posted->posted.back().key, u"setting");
}

TEST_F(ChooserTest, back_and_close_forms_close_without_posting)
{
    const auto& programs = phone->get_application_applets();
    form->show(programs, u"link");
    settle();
    tap(*form->back_button());
    EXPECT_FALSE(form->is_shown());
    settle();
    EXPECT_NE(app->top_form(), form.get());

    // The same form is shown a second time, so closing must leave it fit for use again.
    form->show(programs, u"link");
    settle();
    device::Notification close;
    close.flags[14] = 1;
    phone->post(close);
    EXPECT_FALSE(form->is_shown());
    // The log has run since start, so this covers both ways of closing.
    EXPECT_EQ(posted->count(3), 0);
}

// The reset that follows a change of the applets counted the map, which may since have grown
// or shrunk, and so asked for rows that do not exist.
TEST_F(ChooserTest, the_reset_on_applets_changed_counts_the_rows_not_the_changed_map)
{
    FormList::AppletMap programs {{u"a", applet(u"notes", u"Notes")}, {u"b", applet(u"calc", u"calc")}};
    form->show(programs, u"link");
    settle();
    // Row 1 is Notes, because calc sorts first. Its check mark has to survive the changes below.
    form->on_item_activated(*form->list(), 1);
    device::Notification changed;
    changed.flags[4] = 1;

    programs.emplace(u"c", applet(u"camera", u"Camera"));
    programs.emplace(u"d", applet(u"pword", u"Word"));
    phone->post(changed);
    // The map now holds four applets, but the rows made by show are still two.
    EXPECT_EQ(form->list()->count(), 2);
    settle();
    EXPECT_EQ(row_titles(), (std::vector<std::u16string> {u"calc", u"Notes"}));
    EXPECT_EQ(form->selection(), (std::vector<bool> {false, true}));

    // A row whose applet has gone keeps its title.
    programs.erase(u"a");
    // Both applets behind the rows are now gone, while the two added later remain in the map and
    // still must not appear.
    programs.erase(u"b");
    phone->post(changed);
    settle();
    EXPECT_EQ(row_titles(), (std::vector<std::u16string> {u"calc", u"Notes"}));
}

// A missing required child must never be found first by a user.
TEST_F(ChooserTest, opens_and_draws_both_lists_from_the_default_skin_at_both_sizes)
{
    // SetUp has already started everything at the default size; that is taken down before the
    // sizes of the loop are set.
    stop();
    for (const auto& size : test::both_screen_sizes()) {
        SCOPED_TRACE(size.width);
        start(size);
        for (const auto& [map, key] : {std::pair {&phone->get_application_applets(), u"link"},
                 std::pair {&phone->get_settings_applets(), u"setting"}}) {
            form->show(*map, key);
            settle();
            EXPECT_EQ(app->top_form(), form.get());
            EXPECT_GT(form->list()->items().size(), 3u);
            // The rows fit the screen and their titles have room beside the icon.
            const auto* first = dynamic_cast<AppletItem*>(form->list()->items().front().get());
            ASSERT_NE(first, nullptr);
            // The width is compared exactly, so a row that keeps a fixed width from the skin would
            // fail at one of the two sizes.
            EXPECT_EQ(first->size().x, size.width);
            EXPECT_GT(first->title()->size().x, size.width / 2);
            // The form is closed and settled so that the second list opens from the same state as
            // the first.
            form->close_form();
            settle();
        }
        stop();
    }
}

} // namespace
