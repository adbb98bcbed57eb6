/*
 * Tests how programs, settings, files and contacts become icons on the home pages. The tests
 * prepare shortcuts or a pages file on a demo device, start the home form and post the
 * notifications that a chooser would send. They then compare the icons in the grid with the
 * records decoded from the pages file, so an icon that was added but not saved is noticed. Names
 * and ids are looked up among the device's applets, which therefore have to be filled before the
 * notification is posted.
 */
#include "byte_sink.h"
#include "device/link_resolution.h"
#include "device/program_catalogue.h"
#include "foundation/cache_encoding.h"
#include "foundation/memory_reader.h"
#include "foundation/registry.h"
#include "foundation/shared_buffer.h"
#include "gui/skin/skin_fixture.h"
#include "home/form_main.h"
#include "home/icons/contact_icon.h"
#include "home/icons/file_icon.h"
#include "home/icons/link_icon.h"
#include "home/pages_file.h"
#include "home_form_fixture.h"
#include "platform/utf16.h"
#include "support/child_process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using home::PageRecord;

using test::ByteSink;

// The device root declared here hides the base fixture's member of the same name, so the paths
// below lead into the demo device.
class HomeFormLaunch : public test::HomeFormTest {
protected:
    // The start menu, control panel and contacts of the demo device.
    test_support::TempDeviceRoot device_root {test_support::RootContents::demo};

    std::filesystem::path pages_path() const { return device_root.host("Program Files/Corvane/pages.db"); }

    // Reads the file from disk each time instead of asking the form, and copies the bytes into a
    // shared buffer because the reader works on one. A file that cannot be decoded fails the test
    // but does not stop it.
    std::vector<PageRecord> saved() const
    {
        const auto bytes = test::read_bytes(pages_path());
        foundation::SharedBuffer buffer = foundation::SharedBuffer::with_size(bytes.size());
        std::copy(bytes.begin(), bytes.end(), buffer.writable_data());
        foundation::MemoryReader reader(buffer);
        std::vector<PageRecord> records;
        EXPECT_TRUE(home::decode_page_records(reader, records));
        return records;
    }

    std::vector<std::u16string> saved_kinds() const
    {
        std::vector<std::u16string> kinds;
        for (const PageRecord& r : saved())
            kinds.push_back(r.kind);
        return kinds;
    }

    // Writes a shortcut as the length of its command, "#" and the command, so ":CAL" becomes
    // "4#:CAL". Missing folders are created first, and binary mode keeps the bytes as counted.
    void write_link(const std::string& relative, const std::string& command)
    {
        auto path = device_root.host("Windows/Start Menu/Programs/" + relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << command.size() << "#" << command;
    }

    // A first start on a pages file of plus and task.
    void start_plain()
    {
        // The file has to be there before start, or the form would write its default pages.
        test::write_file(pages_path(), test::pages_file_of({{0, u"plus", {}}, {0, u"task", {}}}));
        start(u"run");
    }

    // The page must hold at least one icon: with none the index would be -1.
    home::HomeIcon* last_icon(int page) const
    {
        home::IconPage& grid = *form()->grid();
        return grid.icon(page, grid.icon_count(page) - 1);
    }
};

TEST_F(HomeFormLaunch, the_default_pages_end_with_the_start_menu_programs_the_home_screen_knows)
{
    start(u"run");
    const auto kinds = saved_kinds();
    const std::vector<std::u16string> fixed {u"plus", u"phone", u"sms", u"task", u"email", u"battery",
        u"profile", u"clock", u"memory", u"operator"};
    // This must stop the test on failure, since the next check reads ten entries from the start of
    // the list.
    ASSERT_GT(kinds.size(), fixed.size());
    EXPECT_EQ(std::vector<std::u16string>(kinds.begin(), kinds.begin() + 10), fixed);
    const auto& keys = device::program_keys();
    // From the eleventh entry on each kind has to be a known program key; "bluetooth" is let
    // through by name.
    for (std::size_t i = 10; i < kinds.size(); ++i)
        EXPECT_TRUE(kinds[i] == u"bluetooth" || std::find(keys.begin(), keys.end(), kinds[i]) != keys.end())
            << platform::utf16_to_utf8(kinds[i]);
    // The demo device fills the first page and starts a second.
    EXPECT_EQ(form()->grid()->icon_count(0), 15);
    EXPECT_GT(form()->grid()->icon_count(1), 0);
}

TEST_F(HomeFormLaunch, a_shortcut_becomes_the_icon_of_its_program_word)
{
    // This value stands behind the shortcut ":CAL". Its command runs poutlook.exe with "calendar",
    // which is how Diary gets the key calendar.
    foundation::reg_write_string(
        u"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Shell\\Rai\\:CAL", u"1", u"poutlook.exe calendar");
    write_link("x/Browser.lnk", "\"\\Windows\\iexplore.exe\" http://example.org/");
    write_link("x/Diary.lnk", ":CAL");
    write_link("x/pimlet.lnk", "\"\\Program Files\\Pimlet\\Pimlet.exe\"");
    write_link("x/People.lnk", "\"\\Program Files\\Pimlet\\Pimlet.exe\" -list");
    write_link("x/Sums.lnk", "\\Windows\\MobileCalculator.exe");
    write_link("x/Sync.lnk", "\\Windows\\repllog.exe");
    struct Case {
        const char* link;
        const char16_t* key;
    };
    // The two Pimlet shortcuts start the same program; only "-list" turns the second into
    // contacts. The file names mostly differ from the keys, so the key has to come from the
    // target.
    const Case cases[] = {
        {"Browser", u"ie"},
        {"Diary", u"calendar"},
        {"pimlet", u"pimlet"},
        {"People", u"contacts"},
        {"Sums", u"calc"},
        {"Sync", u"activesync"},
    };
    for (const Case& c : cases) {
        const std::u16string path
            = u"\\Windows\\Start Menu\\Programs\\x\\" + platform::utf8_to_utf16(c.link) + u".lnk";
        // Both the shortcut's path and its resolved target are passed on, and no form needs to be
        // started for this.
        EXPECT_EQ(device::program_key_of(path, device::resolve_link_full(path)), c.key) << c.link;
    }
}

TEST_F(HomeFormLaunch, chosen_links_and_settings_join_the_current_page_and_are_saved)
{
    start_plain();
    // The chooser fills the catalogue before it offers its names.
    phone->fill_application_applets();
    const auto& programs = phone->get_application_applets();
    ASSERT_TRUE(programs.count(u"Appletcalc"));
    std::u16string setting;
    // Any applet of the kind "setting" will do; the loop ends with the last one, so the test names
    // no particular applet.
    for (const auto& [key, applet] : phone->get_settings_applets())
        if (applet.kind == u"setting")
            setting = key;
    ASSERT_FALSE(setting.empty());

    device::Notification links;
    links.flags[3] = 1;
    links.key = u"link";
    // The second name matches no applet and must be passed over without disturbing the first.
    links.names = {u"Appletcalc", u"no such applet"};
    phone->post(links);
    device::Notification settings;
    settings.flags[3] = 1;
    settings.key = u"setting";
    settings.names = {setting};
    phone->post(settings);

    // Plus and task from the file, one link and one setting make four; the unknown name has added
    // nothing.
    ASSERT_EQ(form()->grid()->icon_count(0), 4);
    EXPECT_NE(dynamic_cast<home::LinkIcon*>(form()->grid()->icon(0, 2)), nullptr);
    const auto records = saved();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].kind, u"calc");
    // A link is saved with the path of its shortcut, but a setting with its key in the applet map.
    EXPECT_EQ(records[2].parameter, programs.at(u"Appletcalc").link_path);
    EXPECT_EQ(records[3].kind, u"setting");
    EXPECT_EQ(records[3].parameter, setting);
}

TEST_F(HomeFormLaunch, a_file_and_contacts_join_the_current_page)
{
    start_plain();
    device::Notification file;
    file.flags[17] = 1;
    file.path = u"\\My Documents\\plan.txt";
    phone->post(file);
    EXPECT_NE(dynamic_cast<home::FileIcon*>(last_icon(0)), nullptr);

    phone->fill_contacts();
    ASSERT_FALSE(phone->get_contact_applets().empty());
    const int id = phone->get_contact_applets().begin()->first;
    device::Notification contacts;
    contacts.flags[12] = 1;
    contacts.key = u"contact";
    // One id is known and the other is meant to match no contact, so only one icon may be added.
    contacts.contact_ids = {id, 999999};
    phone->post(contacts);
    auto* contact = dynamic_cast<home::ContactIcon*>(last_icon(0));
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->applet().contact.id, id);

    // The records cover both posts: the file is saved with its path, the contact with its id
    // written as text.
    const auto records = saved();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].kind, u"file");
    EXPECT_EQ(records[2].parameter, u"\\My Documents\\plan.txt");
    EXPECT_EQ(records[3].kind, u"contact");
    EXPECT_EQ(records[3].parameter, platform::utf8_to_utf16(std::to_string(id)));
}

TEST_F(HomeFormLaunch, a_notification_with_links_and_contacts_adds_only_the_group_its_key_names)
{
    start_plain();
    phone->fill_contacts();
    ASSERT_FALSE(phone->get_contact_applets().empty());
    device::Notification both;
    both.flags[3] = 1;
    both.flags[12] = 1;
    // The key names one group only: the other adds nothing.
    both.key = u"contact";
    both.names = {u"Appletcalc"};
    both.contact_ids = {phone->get_contact_applets().begin()->first};
    // Both flags are set and both lists are filled, so nothing but the key can decide. Only the
    // contact follows plus and task.
    phone->post(both);
    EXPECT_EQ(saved_kinds(), (std::vector<std::u16string> {u"plus", u"task", u"contact"}));
}

TEST_F(HomeFormLaunch, a_full_current_page_places_the_new_icons_on_the_first_page_with_room)
{
    std::vector<PageRecord> records {{0, u"plus", {}}, {0, u"task", {}}};
    // Plus, task and thirteen more fill page 0 with 15 icons. The clock leaves page 1 with room.
    for (int i = 0; i < 13; ++i)
        records.push_back({0, u"memory", {}});
    records.push_back({1, u"clock", {}});
    test::write_file(pages_path(), test::pages_file_of(records));
    start(u"run");
    phone->fill_application_applets();
    // These two checks secure the starting point: the page that the user sees is the one that is
    // full.
    ASSERT_EQ(form()->grid()->icon_count(0), 15);
    ASSERT_EQ(form()->grid()->current_page(), 0);
    device::Notification links;
    links.flags[3] = 1;
    links.key = u"link";
    links.names = {u"Appletcalc"};
    phone->post(links);
    EXPECT_EQ(form()->grid()->icon_count(0), 15);
    ASSERT_EQ(form()->grid()->icon_count(1), 2);
    // The link is placed behind the clock, at index 1, and page 0 keeps its 15 icons.
    EXPECT_NE(dynamic_cast<home::LinkIcon*>(form()->grid()->icon(1, 1)), nullptr);
}

} // namespace
