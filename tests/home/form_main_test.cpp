#include "home/form_main.h"

#include "byte_sink.h"
#include "forms_fixture.h"
#include "foundation/cache_encoding.h"
#include "foundation/display_metrics.h"
#include "foundation/file_info.h"
#include "foundation/memory_reader.h"
#include "foundation/registry.h"
#include "foundation/shared_buffer.h"
#include "gui/elements/multinode_element.h"
#include "gui/graphics/render_surface.h"
#include "gui/shell/skin_choice.h"
#include "gui/skin/language_table.h"
#include "gui/skin/pelkor.h"
#include "gui/skin/skin_fixture.h"
#include "home/pages_file.h"
#include "home_form_fixture.h"
#include "platform/host_settings.h"
#include "platform/process/launch_journal.h"
#include "platform/process/standin_description.h"
#include "platform/ui/window.h"
#include "support/child_process.h"
#include "support/eventually.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

using home::PageRecord;

using test::ByteSink;

class HomeForm : public test::HomeFormTest {
protected:
    std::filesystem::path pages_path() const { return device_root.host("Program Files/Corvane/pages.db"); }

    // Decodes the file as it is on disk at the moment of the call, so a change that has reached
    // only the grid does not show up here.
    std::vector<std::u16string> saved_kinds() const
    {
        const auto bytes = test::read_bytes(pages_path());
        foundation::SharedBuffer buffer = foundation::SharedBuffer::with_size(bytes.size());
        std::copy(bytes.begin(), bytes.end(), buffer.writable_data());
        foundation::MemoryReader reader(buffer);
        std::vector<PageRecord> records;
        EXPECT_TRUE(home::decode_page_records(reader, records));
        std::vector<std::u16string> kinds;
        for (const PageRecord& r : records)
            kinds.push_back(r.kind);
        return kinds;
    }

    // The x position at which the knob rests in the skin. It is a fixed number, not read from the
    // form, so that a rest position taken over wrongly cannot confirm itself.
    int skin_rest() const { return 12; }
};

TEST_F(HomeForm, lock_shows_the_panel_holds_the_grid_and_sends_16)
{
    start(u"lock");
    EXPECT_TRUE(form()->lock_panel()->visible());
    EXPECT_FALSE(form()->grid()->enabled());
    // Reading the codes also empties the collection, so each later call returns only what was sent
    // since the last one.
    EXPECT_EQ(codes(), std::vector<int> {foundation::MESSAGE_RUNLOCKDONE});
}

TEST_F(HomeForm, a_half_slide_sends_nothing_and_the_knob_springs_back_to_its_rest)
{
    start(u"lock");
    // Drops the code that the lock itself sent, so that the check at the end sees only what the
    // slide caused.
    codes();
    slide_knob(80);
    // The knob must have moved before the frames run; otherwise its return to the rest would prove
    // nothing.
    EXPECT_GT(form()->knob_x(), skin_rest());
    frames(20);
    EXPECT_EQ(form()->knob_x(), skin_rest());
    // The element's border has to follow the knob, not just the position the form keeps.
    EXPECT_EQ(form()->slider()->border_min().x, skin_rest());
    EXPECT_TRUE(form()->lock_panel()->visible());
    EXPECT_TRUE(codes().empty());
}

// Mended faults: the rest was wherever the knob stood when the lock came, and a hidden panel
// still took drags, so one slide could send more than one 17.
TEST_F(HomeForm, a_full_slide_sends_one_17_and_the_next_lock_shows_the_knob_at_its_rest)
{
    start(u"lock");
    codes();
    // A slide of 232 unlocks, while the 80 of the test before does not.
    slide_knob(232);
    EXPECT_EQ(codes(), std::vector<int> {foundation::MESSAGE_RUNLOCKEXIT});
    EXPECT_FALSE(form()->lock_panel()->visible());
    EXPECT_TRUE(form()->grid()->enabled());

    gui::DragEvent further;
    further.dx = 300;
    // The panel is hidden by now. A drag handed to the slider directly must neither send a second
    // code nor move the knob from its rest.
    form()->on_drag(*form()->slider(), further);
    EXPECT_TRUE(codes().empty());
    EXPECT_EQ(form()->knob_x(), skin_rest());

    // The second lock comes the way a real one does, from another instance started with "lock".
    // The knob was last moved by the slide, so this shows that its rest has not moved along.
    starter->on_other_instance_started(u"lock");
    frames(2);
    EXPECT_TRUE(form()->lock_panel()->visible());
    EXPECT_EQ(form()->knob_rest_x(), skin_rest());
    EXPECT_EQ(form()->knob_x(), skin_rest());
    EXPECT_EQ(codes(), std::vector<int> {foundation::MESSAGE_RUNLOCKDONE});
}

TEST_F(HomeForm, with_the_lock_option_off_a_lock_shows_nothing_and_sends_17)
{
    start(u"run");
    std::vector<gui::MenuItem> items;
    // The same call carries out commands and fills menus. For LockScreen it switches the option,
    // which starts switched on, and the item list is only there to satisfy the signature.
    form()->on_menu(form()->popup_menu(), u"LockScreen", {}, items);
    EXPECT_FALSE(form()->lock_option());
    starter->on_other_instance_started(u"lock");
    // With the option off the panel stays away, yet the code for a finished lock is still sent, so
    // whoever asked for the lock is answered.
    EXPECT_FALSE(form()->lock_panel()->visible());
    EXPECT_EQ(codes(), std::vector<int> {foundation::MESSAGE_RUNLOCKEXIT});
    // The word "lockup" is answered in the same way as "lock" when the option is off.
    starter->on_other_instance_started(u"lockup");
    EXPECT_EQ(codes(), std::vector<int> {foundation::MESSAGE_RUNLOCKEXIT});
}

// Mended fault: the popup menu stayed usable above the lock panel.
TEST_F(HomeForm, the_lock_closes_the_open_menu)
{
    start(u"run");
    device::Notification plus;
    // Flag 0 is the request of the plus icon and opens the popup menu.
    plus.flags[0] = 1;
    phone->post(plus);
    frames(10);
    ASSERT_TRUE(app->is_on_stack(form()->popup_menu()));
    form()->set_lock_status(true);
    // Checked without running a frame: the menu has to leave the stack as part of the locking.
    EXPECT_FALSE(app->is_on_stack(form()->popup_menu()));
    EXPECT_EQ(app->top_form(), form());
}

TEST_F(HomeForm, the_plus_menu_lists_its_commands_with_the_lock_option_checked)
{
    start(u"run");
    std::vector<gui::MenuItem> items;
    // For the name of a menu the call fills the list with its items instead of carrying out a
    // command.
    form()->on_menu(form()->popup_menu(), u"PlusMenu", {}, items);
    std::vector<std::u16string> names;
    for (const gui::MenuItem& item : items)
        names.push_back(item.name);
    // Two language files and two skins ship.
    EXPECT_EQ(names,
        (std::vector<std::u16string> {u"Magic4Buttons", u"Applications", u"Settings", u"Contacts", u"Finder",
            u"LockScreen", u"Language", u"Skin", u"Cancel"}));
    // Index 5 is LockScreen, counting from zero. An item added before it in the menu moves this
    // index.
    EXPECT_EQ(items[5].checked, 1);
}

TEST_F(HomeForm, applications_and_settings_open_the_chooser_on_their_own_applets)
{
    start(u"run");
    for (const auto& [name, key] :
        {std::pair {u"Applications", u"link"}, std::pair {u"Settings", u"setting"}}) {
        std::vector<gui::MenuItem> items;
        form()->on_menu(form()->popup_menu(), name, {}, items);
        // The frames let the chooser finish opening, and those after close_form let it leave
        // before the second command opens it again.
        frames(30);
        EXPECT_EQ(app->top_form(), &form()->chooser());
        // The key shows which applets the one shared chooser was opened on.
        EXPECT_EQ(form()->chooser().form_key(), key);
        form()->chooser().close_form();
        frames(30);
    }
}

TEST_F(HomeForm, a_first_start_writes_the_default_pages)
{
    start(u"run");
    // There is no pages file beforehand, so the list read here was written by the start itself. It
    // is compared whole, in order.
    EXPECT_EQ(saved_kinds(),
        (std::vector<std::u16string> {u"plus", u"phone", u"sms", u"task", u"email", u"battery", u"profile",
            u"clock", u"memory", u"operator"}));
}

// Mended fault: the first load saved the grid it had just built over the file.
TEST_F(HomeForm, the_first_load_leaves_the_file_as_it_is)
{
    // The plus icon is put on page 5, so the grid has to place it differently from the file. A
    // save during loading would therefore change the bytes.
    const auto bytes = test::pages_file_of({{0, u"memory", {}}, {0, u"task", {}}, {5, u"plus", {}}});
    test::write_file(pages_path(), bytes);
    start(u"run");
    EXPECT_EQ(test::read_bytes(pages_path()), bytes);
    // The plus icon's page past the last goes to the first page with room.
    EXPECT_EQ(form()->grid()->icon_count(0), 3);
}

// Mended fault: a file that is there but cannot be read was replaced by plus and task alone.
TEST_F(HomeForm, a_pages_file_that_cannot_be_read_is_never_saved_over)
{
    // A folder in place of the file makes a path that exists but cannot be read as a file.
    std::filesystem::create_directories(pages_path());
    start(u"run");
    // The form still comes up with two icons to work with, though they must not be written out.
    EXPECT_EQ(form()->grid()->icon_count(0), 2);
    // A key and the end of the form are both occasions to save; neither may touch what stands at
    // the path.
    form()->on_key({gui::key::enter, 1, 1});
    starter.reset();
    EXPECT_TRUE(std::filesystem::is_directory(pages_path()));
}

// Mended fault: a reload rebuilt the grid from a file that did not hold the latest moves.
TEST_F(HomeForm, the_pages_are_saved_before_a_skin_reload_and_come_back_in_that_order)
{
    test::write_file(pages_path(), test::pages_file_of({{0, u"plus", {}}, {0, u"task", {}}}));
    start(u"run");
    home::IconPage& grid = *form()->grid();
    // Taking plus out leaves task at index 0, so putting plus back at index 1 turns the two round.
    // The null result is taken to mean that the icon found its place.
    auto plus = grid.take_icon(0, 0);
    ASSERT_EQ(grid.insert_icon(0, 1, std::move(plus)), nullptr);
    starter->skin_properties().send_reload_skin();
    // The new order exists nowhere but in the grid until the reload, so finding it in the file
    // shows that it was saved.
    EXPECT_EQ(saved_kinds(), (std::vector<std::u16string> {u"task", u"plus"}));
    // The grid is asked for again because the reload binds a new tree; the reference from before
    // must not be used past that point.
    ASSERT_EQ(form()->grid()->icon_count(0), 2);
}

// Mended fault: a skin that failed to bind left a grid without icons, which the rebind over
// the previous skin then saved over the file.
TEST_F(HomeForm, a_skin_that_fails_to_bind_leaves_the_pages_file_alone)
{
    test::write_file(pages_path(), test::pages_file_of({{0, u"plus", {}}, {0, u"task", {}}}));
    start(u"run");
    gui::PropertiesImpl partial(test::install_skin(device_root, "home_form_partial"), 96);
    // The skin itself loads, so the exception below comes from binding the form and not from a
    // missing skin.
    ASSERT_TRUE(partial.has_skin());
    EXPECT_THROW(form()->reload_skin(partial), pelkor::SkinError);
    // Binding the earlier skin again must bring back the icons from the file, which the failed
    // attempt may not have altered.
    form()->reload_skin(starter->skin_properties());
    EXPECT_EQ(saved_kinds(), (std::vector<std::u16string> {u"plus", u"task"}));
    EXPECT_EQ(form()->grid()->icon_count(0), 2);
}

TEST_F(HomeForm, a_grid_key_ends_edit_mode_and_saves)
{
    test::write_file(pages_path(), test::pages_file_of({{0, u"plus", {}}, {0, u"task", {}}}));
    start(u"run");
    home::IconPage& grid = *form()->grid();
    // The argument is evaluated first, so task has left index 1 before it is inserted at 0. The
    // order becomes task, plus.
    ASSERT_EQ(grid.insert_icon(0, 0, grid.take_icon(0, 1)), nullptr);
    // The return value tells whether the form has used the key: the left key is taken, the pressed
    // escape key below is not.
    EXPECT_TRUE(form()->on_key({gui::key::left, 0, 0}));
    EXPECT_EQ(saved_kinds(), (std::vector<std::u16string> {u"task", u"plus"}));
    EXPECT_FALSE(form()->on_key({gui::key::esc, 1, 1}));
}

// At 192 dpi the skin's coordinates are halved, so both screens have the same grid.
TEST_F(HomeForm, the_grid_is_4_by_4_with_15_icons_a_page_at_240_by_320_and_at_480_by_640)
{
    for (const auto& size : test::both_screen_sizes()) {
        // SetUp has already built an application and a device. They go in reverse order, the
        // form's starter first, before the screen settings change and new ones are made.
        starter.reset();
        phone.reset();
        app.reset();
        ASSERT_TRUE(platform::set_host_setting("screen_width", std::to_string(size.width)));
        ASSERT_TRUE(platform::set_host_setting("screen_height", std::to_string(size.height)));
        ASSERT_TRUE(platform::set_host_setting("screen_dpi", std::to_string(size.dpi)));
        app = std::make_unique<gui::Application>(u"Corvane");
        phone = std::make_unique<device::Device>(nullptr);
        start(u"run");
        // Makes sure that the new size is really in force; otherwise both passes could test the
        // same screen.
        ASSERT_EQ(foundation::get_display_metrics().width, size.width);
        EXPECT_EQ(form()->grid()->columns(), 4) << size.width;
        EXPECT_EQ(form()->grid()->rows(), 4) << size.width;
        // Four by four gives 16 cells, but a page takes one icon fewer.
        EXPECT_EQ(form()->grid()->icons_per_page(), 15) << size.width;
    }
}

TEST_F(HomeForm, the_first_long_press_shows_the_drag_hint_once_and_its_close_button_hides_it)
{
    const std::u16string options = gui::choice_key(u"Corvane");
    // The value 1 stands for a hint that has not been shown yet, and it is written before the form
    // starts.
    ASSERT_TRUE(foundation::reg_write_dword(options, u"First", 1));
    start(u"run");
    // Switched off first, so that the check after the long press shows the hint switching the game
    // keys on.
    app->set_game_keys(false);
    gui::Element* hint = form()->find(u"dragpanel");
    ASSERT_NE(hint, nullptr);
    // Holds the pointer on one spot for 20 frames and lets go there without moving. The grid's
    // position is read at every call, and the offset of 30 and 36 falls on an icon.
    auto long_press = [this] {
        const home::IconPage& grid = *form()->grid();
        const int x = grid.position().x + 30;
        const int y = grid.position().y + 36;
        press(x, y);
        frames(20);
        release(x, y);
        frames(2);
    };
    long_press();
    ASSERT_TRUE(form()->grid()->is_edit_mode());
    EXPECT_TRUE(hint->visible());
    EXPECT_TRUE(app->game().game_keys());
    // While the hint is up the grid takes no input, as under the lock panel. Closing the hint has
    // to enable it again.
    EXPECT_FALSE(form()->grid()->enabled());
    // Starts at 1, so the 0 expected below has to come from the registry.
    int first = 1;
    EXPECT_TRUE(foundation::reg_read_dword(options, u"First", first));
    EXPECT_EQ(first, 0);

    auto* close = dynamic_cast<gui::ButtonElement*>(hint->find(u"btnBack"));
    ASSERT_NE(close, nullptr);
    // The button is found inside the hint, not in the whole form, and its click is handed directly
    // to the form.
    form()->on_click(*close, {});
    EXPECT_FALSE(hint->visible());
    EXPECT_FALSE(app->game().game_keys());
    EXPECT_TRUE(form()->grid()->enabled());

    // Edit mode is ended first, so that the second long press has to enter it anew; this time
    // without the hint, because the option is now 0.
    form()->grid()->stop_drag_mode();
    long_press();
    EXPECT_TRUE(form()->grid()->is_edit_mode());
    EXPECT_FALSE(hint->visible());
}

TEST_F(HomeForm, the_profile_menu_checks_the_sound_mode_and_a_choice_sets_it_and_refreshes_the_icons)
{
    start(u"run");
    // Turns each item into one text of name, template and check mark. Cancel has no template and
    // so becomes "Cancel/".
    auto profile_menu = [this] {
        std::vector<gui::MenuItem> items;
        form()->on_menu(form()->popup_menu(), u"ProfileMenu", {}, items);
        std::vector<std::u16string> rows;
        for (const gui::MenuItem& item : items)
            rows.push_back(item.name + u"/" + item.element_template + (item.checked ? u"/checked" : u""));
        return rows;
    };
    EXPECT_EQ(profile_menu(),
        (std::vector<std::u16string> {u"ProfileRing/MenuElementRing/checked",
            u"ProfileVibrate/MenuElementVibrate", u"ProfileSilent/MenuElementSilent", u"Cancel/"}));

    // The log is made after the start and the first menu, so it holds only what the choice posts.
    test::NotificationLog log;
    std::vector<gui::MenuItem> none;
    form()->on_menu(form()->popup_menu(), u"ProfileVibrate", {}, none);
    EXPECT_EQ(phone->get_sound_mode(), device::SoundMode::vibrate);
    auto* selector = dynamic_cast<gui::MultiNodeElement*>(form()->find(u"chkProfiles"));
    ASSERT_NE(selector, nullptr);
    // The selector on the form counts from zero in the order of the menu, so vibrate is 1.
    EXPECT_EQ(selector->current(), 1U);
    // One notification in total, and it is the refresh: the choice must not post anything else.
    ASSERT_EQ(log.posted.size(), 1U);
    EXPECT_EQ(log.count(device::notify::refresh_state), 1);
    EXPECT_EQ(profile_menu(),
        (std::vector<std::u16string> {u"ProfileRing/MenuElementRing",
            u"ProfileVibrate/MenuElementVibrate/checked", u"ProfileSilent/MenuElementSilent", u"Cancel/"}));
}

// Kept under the build tree for review; the key colour must never reach the screen.
TEST_F(HomeForm, the_lock_screen_and_the_menu_paint_without_the_key_colour)
{
    start(u"lock");
    gui::RenderSurface screen({240, 320});
    // Counts the pixels that still have the key colour over the whole 240 by 320 surface. The
    // surface is held by reference, so each call sees the latest painting.
    const auto key_pixels = [&screen] {
        int count = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 240; ++x)
                count += screen.view()->row(y)[x] == 0xF81F ? 1 : 0;
        return count;
    };
    form()->render(screen, {0, 0});
    EXPECT_EQ(key_pixels(), 0);
    // The lock has to end first, since it closes the popup menu that the next lines open.
    form()->set_lock_status(false);
    device::Notification plus;
    plus.flags[0] = 1;
    phone->post(plus);
    // Gives the menu time to finish opening before it is painted.
    frames(40);
    form()->popup_menu().render(screen, {0, 0});
    EXPECT_EQ(key_pixels(), 0);
    // The hint is shown directly instead of through a long press; only its painting matters here.
    form()->show_drag_hint(true);
    frames(2);
    form()->render(screen, {0, 0});
    EXPECT_EQ(key_pixels(), 0);
}

// The forms the home screen opens on its icons' requests and from its menu, over a PIM store
// the device tool fills before the Device reads it.
class HomeFormActions : public HomeForm {
protected:
    // Wednesday, 30 December 2026, ten in the morning.
    void SetUp() override
    {
        // The clock is frozen and the store is filled before the base SetUp runs. The second
        // appointment runs past midnight into the next year, so the agenda has to deal with an
        // entry that touches two days.
        ASSERT_TRUE(platform::set_host_setting("time_frozen", "2026-12-30 10:00:00"));
        pim({"appointment", "add", "--subject", "Lunch", "--start", "2026-12-30 12:00", "--end",
            "2026-12-30 13:30"});
        pim({"appointment", "add", "--subject", "Late show", "--start", "2026-12-31 22:00", "--end",
            "2027-01-01 01:00"});
        ann = contact_id(
            pim({"contact", "add", "--first", "Ann", "--last", "Berg", "--mobile", "+46 70 123"}));
        HomeForm::SetUp();
    }

    // The form and its application are shut down first; then the programs they started are closed,
    // while the device root still exists.
    void TearDown() override
    {
        HomeForm::TearDown();
        close_standins();
    }

    // Runs the device tool on this test's root and returns its output. The words are a copy, so
    // putting the root and "pim" in front leaves the caller's list alone.
    std::string pim(std::vector<std::string> words) const
    {
        words.insert(words.begin(), {"--root", device_root.path().string(), "pim"});
        const auto result = test_support::run_child(CORVANE_DEVICE_TOOL_PATH, words);
        EXPECT_EQ(result.exit_code, 0) << result.output;
        return result.output;
    }

    // The id that "contact N added" names.
    static int contact_id(const std::string& output)
    {
        // Drops the leading "contact " and reads up to the next space: "contact 7 added" gives 7.
        const std::string rest = output.substr(std::string("contact ").size());
        return std::stoi(rest.substr(0, rest.find(' ')));
    }

    // Posts what an icon would send, with one flag and the place of the icon, then runs 30 frames
    // so that a form opened by it is on top when the test looks.
    void post(std::size_t flag, int x, int y, int contact = 0)
    {
        device::Notification notification;
        notification.flags[flag] = 1;
        notification.x = x;
        notification.y = y;
        notification.contact_id = contact;
        phone->post(notification);
        frames(30);
    }

    // Carries out a menu command without opening the menu, then lets the form that it opens
    // settle.
    void choose(const char16_t* name)
    {
        std::vector<gui::MenuItem> items;
        form()->on_menu(form()->popup_menu(), name, {}, items);
        frames(30);
    }

    // Puts a description file in place of a program and names the real executable through the
    // environment. The window class written here is the one that close_standins looks for, so the
    // two must stay the same.
    void install_standin(const char* file)
    {
        setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
        const auto path = device_root.host(file);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            << platform::write_standin_description({u"Viewer", u"HomeFormStandin", "", true});
    }

    // Every stand-in a case started obeys WM_CLOSE; none may outlive the case's root.
    static void close_standins()
    {
        // The callback is passed as a plain function pointer and can capture nothing, so the
        // vector travels through the list parameter. Returning TRUE keeps the enumeration going,
        // and 32 characters leave room for the class name.
        const auto windows = [] {
            std::vector<platform::HWND> found;
            platform::EnumWindows(
                [](platform::HWND window, platform::LPARAM list) {
                    char16_t name[32] = {};
                    platform::GetClassName(window, name, 32);
                    if (std::u16string_view(name) == u"HomeFormStandin")
                        reinterpret_cast<std::vector<platform::HWND>*>(list)->push_back(window);
                    return platform::TRUE;
                },
                reinterpret_cast<platform::LPARAM>(&found));
            return found;
        };
        // A program may have been launched without having its window yet. Waiting until there are
        // as many windows as launches keeps a late one from being missed; with no launches the
        // wait ends at once.
        const std::size_t started = platform::launch_journal().size();
        test_support::eventually([&] { return windows().size() >= started; });
        // The message is posted and not waited for, so the last line waits until every window has
        // gone.
        for (platform::HWND window : windows())
            platform::PostMessage(window, platform::WM_CLOSE, 0, 0);
        test_support::eventually([&] { return windows().empty(); });
    }

    int ann = 0;
};

TEST_F(HomeFormActions, the_calendar_icon_s_request_opens_the_agenda_of_the_coming_days)
{
    start(u"run");
    post(1, 90, 36);
    EXPECT_EQ(app->top_form(), &form()->agenda());
    EXPECT_TRUE(form()->agenda().is_shown());
    // The rows follow from the frozen clock and the two appointments of SetUp; a change to either
    // can change this list.
    EXPECT_EQ(form()->agenda().row_list(), (std::vector<int> {-1, 0, -2, -3, 1}));
}

TEST_F(HomeFormActions, a_contact_icon_s_request_opens_the_card_only_for_a_contact_the_device_knows)
{
    start(u"run");
    // This id belongs to no contact, and the home form must stay on top.
    post(11, 30, 30, ann + 1000);
    EXPECT_EQ(app->top_form(), form());

    post(11, 30, 30, ann);
    EXPECT_EQ(app->top_form(), &form()->contact_card());
    EXPECT_EQ(form()->contact_card().card_contact().first_name, u"Ann");
    EXPECT_EQ(form()->contact_card().row_list(), (std::vector<int> {home::FormContact::head_row, 0}));
}

TEST_F(HomeFormActions, contacts_opens_the_list_with_the_contacts_added_since_the_last_reading)
{
    start(u"run");
    // The home form has the contacts read as it loads its pages.
    EXPECT_EQ(phone->get_contact_applets().count(ann), 1u);
    pim({"contact", "add", "--first", "Bo", "--last", "Nilsson"});
    // The tool has added a contact to the store, but the device still holds its earlier reading.
    // Only the command below makes it read again.
    EXPECT_EQ(phone->get_contact_applets().size(), 1u);
    choose(u"Contacts");
    EXPECT_EQ(app->top_form(), &form()->contacts_list());
    ASSERT_TRUE(form()->contacts_list().is_shown());
    std::vector<std::u16string> names;
    for (const auto& row : form()->contacts_list().row_list())
        names.push_back(row.name);
    // Both contacts are listed, the earlier one first.
    EXPECT_EQ(names, (std::vector<std::u16string> {u"Ann Berg", u"Bo Nilsson"}));
}

TEST_F(HomeFormActions, help_opens_the_language_s_document_with_the_program_of_its_association)
{
    // The program and its association with html are in place before the start, so the command
    // finds something to launch.
    install_standin("Windows/viewer.exe");
    ASSERT_TRUE(platform::set_host_setting("association.html", "\\Windows\\viewer.exe"));
    start(u"run");
    choose(u"Help");
    const auto journal = platform::launch_journal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].program, u"\\Windows\\viewer.exe");
    // The program receives the full device path of the document, with the install folder filled
    // in.
    EXPECT_EQ(journal[0].parameters, u"\\Program Files\\Corvane\\help.html");
}

TEST(HelpLink, only_a_plain_file_name_of_the_install_folder_is_opened)
{
    EXPECT_EQ(home::FormMain::help_path(u"help.html"), u"%app_path%/help.html");
    // Each entry breaks the rule in another way: empty, a dot name, a folder before or after, a
    // full path, a variable, a drive letter. An empty result stands for refusal.
    for (const char16_t* link : {u"", u"..", u".", u"../help.html", u"docs/help.html", u"\\Windows\\x.exe",
             u"%windows%/x.html", u"C:help.html"})
        EXPECT_EQ(home::FormMain::help_path(link), u"")
            << std::string(link, link + std::char_traits<char16_t>::length(link));
}

using ShippedLanguages = test_support::DeviceRootTest;

TEST_F(ShippedLanguages, each_names_a_help_document_of_its_own_in_the_install_folder)
{
    // A set keeps equal paths once, so two languages that named the same document would leave one
    // entry and fail the final count.
    std::set<std::u16string> documents;
    for (const char16_t* language : {u"%app_path%/english.lng", u"%app_path%/deutsch.lng"}) {
        gui::LanguageTable texts;
        ASSERT_TRUE(texts.load(language));
        // The link is read from the language file and passed through the same check that the form
        // uses, so a file name that would be refused shows up here as an empty path.
        const std::u16string path = home::FormMain::help_path(texts.translate(u"Help_link"));
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(foundation::FileInfo(path).exists());
        documents.insert(path);
    }
    EXPECT_EQ(documents.size(), 2u);
}

} // namespace
