#include "byte_sink.h"
#include "device/device.h"
#include "foundation/buffered_writer.h"
#include "foundation/log_text.h"
#include "foundation/memory_reader.h"
#include "foundation/registry.h"
#include "foundation/shared_buffer.h"
#include "gui/elements/image_element.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/text_element.h"
#include "gui/graphics/render_surface.h"
#include "gui/skin/pelkor.h"
#include "home/icon_element.h"
#include "home/icons/active_sync_icon.h"
#include "home/icons/camera_icon.h"
#include "home/icons/contact_icon.h"
#include "home/icons/contacts_icon.h"
#include "home/icons/create_icon.h"
#include "home/icons/file_icon.h"
#include "home/icons/help_icon.h"
#include "home/icons/ie_icon.h"
#include "home/icons/link_icon.h"
#include "home/icons/setting_icon.h"
#include "home/icons/state_icon.h"
#include "home/pages_file.h"
#include "home_fixture.h"
#include "platform/display/frame.h"
#include "platform/display/png_file.h"
#include "platform/host_settings.h"
#include "platform/process/launch_journal.h"
#include "platform/process/standin_description.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"
#include "standin_launches.h"
#include "support/child_process.h"
#include "support/eventually.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <typeinfo>
#include <vector>

namespace {

using home::create_icon;
using home::LaunchIcon;
using Launch = std::pair<std::u16string, std::u16string>;

using test::ByteSink;

// The records of the bytes of a pages file.
std::vector<home::PageRecord> records_of(const std::vector<std::uint8_t>& bytes)
{
    // The buffer has exactly the size of the bytes, so a record that claims more than was written
    // cannot be read past the end.
    foundation::SharedBuffer buffer = foundation::SharedBuffer::with_size(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.writable_data());
    foundation::MemoryReader reader(buffer);
    std::vector<home::PageRecord> records;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the records.
    EXPECT_TRUE(home::decode_page_records(reader, records));
    return records;
}

class Heard final : public device::NotificationListener {
public:
    // Stores a copy, so fields can be compared after the click has returned.
    void on_notification(const device::Notification& n) override { seen.push_back(n); }
    std::vector<device::Notification> seen;
};

class LaunchIconTest : public test::HomeSkinTest {
protected:
    void SetUp() override
    {
        HomeSkinTest::SetUp();
        // The path comes from the build, and the last argument makes it replace a value already
        // set in the environment of the test run.
        setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
        phone = std::make_unique<device::Device>(nullptr);
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: started programs are closed while the Device still exists, and
        // the Device goes before the base fixture is torn down.
        test::close_started_standins();
        phone.reset();
        HomeSkinTest::TearDown();
    }

    // Makes an icon and hands it over as the class the test expects. A missing icon or another
    // class records a failure and returns null, so callers that go on must be sure of the key.
    template<typename Icon = LaunchIcon>
    std::unique_ptr<Icon> make(const std::u16string& key, const std::u16string& parameter = {})
    {
        auto icon = create_icon(key, *skin, home::Label::shown, parameter);
        auto* typed = dynamic_cast<Icon*>(icon.get());
        EXPECT_NE(typed, nullptr) << platform::utf16_to_utf8(key);
        if (typed == nullptr)
            return nullptr;
        // Ownership moves only after the cast succeeded; until then the first pointer still
        // deletes the icon on the early return. Nothing between the release and the new owner can
        // throw.
        icon.release();
        return std::unique_ptr<Icon>(typed);
    }

    void write_standin(const std::filesystem::path& relative)
    {
        auto path = device_root.host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            << platform::write_standin_description({u"Program", u"StandinWnd", "", true});
    }

    void write_link(const std::filesystem::path& relative, const std::string& command)
    {
        auto path = device_root.host(relative);
        std::filesystem::create_directories(path.parent_path());
        // A link file is the length of the command, a '#' and the command: "\Windows\notes.exe"
        // has 18 characters and becomes "18#\Windows\notes.exe".
        std::ofstream(path, std::ios::binary) << command.size() << "#" << command;
    }

    static void click(LaunchIcon& icon)
    {
        // The icon stands alone here, so no grid gives it a size. Without placing and layout
        // first, the press at (30, 40), the centre of 60 by 80, would have nothing to hit.
        icon.place_x(0, 60);
        icon.place_y(0, 80);
        icon.layout_x();
        icon.layout_y();
        // Press and release 50 ms apart at one point, which counts as a tap. Nothing is painted,
        // so a click also has to work on an icon that was never drawn.
        icon.mouse_button({30, 40, 1000, 0, 1, 0});
        icon.mouse_button({30, 40, 1050, 0, 0, 0});
    }

    static void paint(LaunchIcon& icon)
    {
        icon.place_x(0, 60);
        icon.place_y(0, 80);
        icon.layout_x();
        icon.layout_y();
        // The surface is just as large as the icon. The first render is the point where an icon
        // looks up its picture and title, so tests compare its state before and after this call.
        gui::RenderSurface surface({60, 80});
        icon.render(surface, {0, 0});
    }

    static std::vector<std::pair<std::u16string, std::u16string>> launches() { return test::launch_lines(); }

    std::unique_ptr<device::Device> phone;
};

TEST_F(LaunchIconTest, every_launch_kind_makes_its_class)
{
    struct Case {
        const char16_t* key;
        // Held by reference because std::type_info cannot be copied.
        const std::type_info& type;
    };
    const Case cases[] = {
        {u"link", typeid(home::LinkIcon)},
        {u"calc", typeid(home::LinkIcon)},
        {u"notes", typeid(home::LinkIcon)},
        {u"setting", typeid(home::SettingIcon)},
        {u"file", typeid(home::FileIcon)},
        {u"contact", typeid(home::ContactIcon)},
        {u"camera", typeid(home::CameraIcon)},
        {u"peghelp", typeid(home::HelpIcon)},
        {u"ie", typeid(home::IEIcon)},
        {u"contacts", typeid(home::ContactsIcon)},
        {u"activesync", typeid(home::ActiveSyncIcon)},
    };
    for (const Case& c : cases) {
        auto icon = create_icon(c.key, *skin, home::Label::shown);
        ASSERT_NE(icon, nullptr) << platform::utf16_to_utf8(c.key);
        // typeid on the object compares the exact class; a dynamic_cast would also accept a class
        // derived from it. Keys such as link, calc and notes share LinkIcon.
        EXPECT_EQ(typeid(*icon), c.type) << platform::utf16_to_utf8(c.key);
        EXPECT_TRUE(icon->removable());
        auto* launcher = dynamic_cast<LaunchIcon*>(icon.get());
        // The mark starts hidden and is shown only on request, unlike the fixed icons, which offer
        // none to delete them by.
        EXPECT_FALSE(launcher->delete_mark()->visible());
        launcher->show_delete_mark(true);
        EXPECT_TRUE(launcher->delete_mark()->visible());
    }
}

TEST_F(LaunchIconTest, each_kind_saves_a_record_that_reads_back_into_the_same_icon)
{
    struct Case {
        const char16_t* key;
        const char16_t* parameter;
    };
    const Case cases[] = {
        {u"link", u"\\Windows\\Start Menu\\Programs\\Notes.lnk"},
        {u"calc", u"\\Windows\\Start Menu\\Programs\\Calculator.lnk"},
        {u"setting", u"cplmain.cpl,3"},
        {u"file", u"\\My Documents\\plan.txt"},
        {u"contact", u"1234"},
        {u"camera", u"\\Windows\\Start Menu\\Programs\\Camera.lnk"},
        {u"peghelp", u"\\Windows\\Start Menu\\Programs\\Help.lnk"},
        {u"ie", u"\\Windows\\Start Menu\\Programs\\Internet Explorer.lnk"},
        {u"contacts", u"\\Windows\\Start Menu\\Programs\\Contacts.lnk"},
        {u"activesync", u"\\Windows\\Start Menu\\Programs\\ActiveSync.lnk"},
    };
    for (const Case& c : cases) {
        auto icon = make(c.key, c.parameter);
        ASSERT_NE(icon, nullptr);
        ByteSink first;
        // save writes only the icon's own record, while the reader expects the number of records
        // first, so the test writes that count of 1 in four bytes itself.
        ASSERT_TRUE(foundation::write_int(first, 1, 4));
        ASSERT_TRUE(icon->save(first, 1));
        const auto records = records_of(first.data);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].page, 1);
        // The key is what is stored, not the class: calc and link are both LinkIcon but must come
        // back as different kinds.
        EXPECT_EQ(records[0].kind, c.key);
        EXPECT_EQ(records[0].parameter, c.parameter);
        // Made again from what was read, it writes the same bytes.
        ByteSink second;
        ASSERT_TRUE(foundation::write_int(second, 1, 4));
        // Comparing all bytes catches a field that changes on the way through even if the parsed
        // values above look right.
        ASSERT_TRUE(make(records[0].kind, records[0].parameter)->save(second, 1));
        EXPECT_EQ(second.data, first.data);
    }
}

// Mended fault: a number outside the ids wrapped into another contact's id (4294967373 into
// 77) and was saved back as that contact.
TEST_F(LaunchIconTest, a_contact_id_that_is_no_number_or_outside_the_ids_reads_as_no_contact)
{
    struct Case {
        const char16_t* parameter;
        int id;
    };
    // The limit is the largest signed 32-bit number: 2147483647 is kept and the next one reads as
    // 0. A leading space and a plus sign are accepted, and a negative number gives no contact.
    const Case cases[] = {{u"x12", 0}, {u"", 0}, {u"77", 77}, {u" +77", 77}, {u"2147483647", 2147483647},
        {u"2147483648", 0}, {u"4294967373", 0}, {u"99999999999", 0}, {u"-5", 0}, {u"-0", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(home::applet_of_record(u"contact", c.parameter).contact.id, c.id)
            << platform::utf16_to_utf8(c.parameter);
    ByteSink sink;
    ASSERT_TRUE(foundation::write_int(sink, 1, 4));
    ASSERT_TRUE(make(u"contact", u"4294967373")->save(sink, 0));
    const auto records = records_of(sink.data);
    ASSERT_EQ(records.size(), 1u);
    // The parameter text is not kept: what is saved is the id it was read as, here 0.
    EXPECT_EQ(records[0].parameter, u"0");
}

TEST_F(LaunchIconTest, each_icon_starts_its_program_with_the_exact_parameters)
{
    // All programs exist before the first click, so a missing launch points to the icon and not to
    // an absent file.
    for (const char* program :
        {"notes.exe", "ctlpnl.exe", "pword.exe", "camera.exe", "iexplore.exe", "repllog.exe", "contacts.exe"})
        write_standin(std::filesystem::path("Windows") / program);
    // Only four links are written. There is none for ie, which must start its program all the
    // same.
    write_link("Windows/Start Menu/Programs/Notes.lnk", "\\Windows\\notes.exe");
    write_link("Windows/Start Menu/Programs/Camera.lnk", "\\Windows\\camera.exe");
    write_link("Windows/Start Menu/Programs/ActiveSync.lnk", "\\Windows\\repllog.exe");
    write_link("Windows/Start Menu/Programs/Contacts.lnk", "\\Windows\\contacts.exe");
    test::write_file(device_root.host("My Documents/plan.txt"), {'x'});
    // The file icon names a document, so the program that opens .txt files has to be known to the
    // host.
    ASSERT_TRUE(platform::set_host_setting("association.txt", "\\Windows\\pword.exe"));

    struct Case {
        const char16_t* key;
        const char16_t* parameter;
        Launch expected;
    };
    // The camera and activesync icons pass their own target as the parameter, in lower case, while
    // a plain link passes nothing. The settings key goes to the control panel program unchanged.
    const Case cases[] = {
        {u"link", u"\\Windows\\Start Menu\\Programs\\Notes.lnk", {u"\\Windows\\notes.exe", u""}},
        {u"notes", u"\\Windows\\Start Menu\\Programs\\Notes.lnk", {u"\\Windows\\notes.exe", u""}},
        {u"setting", u"cplmain.cpl,3", {u"\\Windows\\ctlpnl.exe", u"cplmain.cpl,3"}},
        {u"file", u"\\My Documents\\plan.txt", {u"\\Windows\\pword.exe", u"\\My Documents\\plan.txt"}},
        {u"camera", u"\\Windows\\Start Menu\\Programs\\Camera.lnk",
            {u"\\Windows\\camera.exe", u"\\windows\\camera.exe"}},
        {u"activesync", u"\\Windows\\Start Menu\\Programs\\ActiveSync.lnk",
            {u"\\Windows\\repllog.exe", u"\\windows\\repllog.exe"}},
        {u"ie", u"\\Windows\\Start Menu\\Programs\\Internet Explorer.lnk", {u"\\Windows\\iexplore.exe", u""}},
        {u"contacts", u"\\Windows\\Start Menu\\Programs\\Contacts.lnk", {u"\\Windows\\contacts.exe", u""}},
    };
    for (const Case& c : cases) {
        auto icon = make(c.key, c.parameter);
        ASSERT_NE(icon, nullptr);
        click(*icon);
        // Stops here if nothing was started, because back() on an empty list is undefined.
        ASSERT_FALSE(launches().empty()) << platform::utf16_to_utf8(c.key);
        EXPECT_EQ(launches().back(), c.expected) << platform::utf16_to_utf8(c.key);
    }
    // One launch for each case: a click that started two programs would pass the checks on the
    // last entry but not this one.
    EXPECT_EQ(launches().size(), std::size(cases));
}

TEST_F(LaunchIconTest, the_contacts_icon_prefers_the_installed_contacts_program)
{
    // Both programs and the link exist, so the result shows a real preference and not the only
    // choice left.
    write_standin("Windows/contacts.exe");
    write_standin("Program Files/Pimlet/Pimlet.exe");
    write_link("Windows/Start Menu/Programs/Contacts.lnk", "\\Windows\\contacts.exe");
    // The icon finds the preferred program through this value: the folder from the registry,
    // followed by the program's file name.
    foundation::reg_write_string(
        u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Hemlo Pimlet", u"InstallDir", u"\\Program Files\\Pimlet");
    auto icon = make(u"contacts", u"\\Windows\\Start Menu\\Programs\\Contacts.lnk");
    click(*icon);
    ASSERT_EQ(launches().size(), 1u);
    EXPECT_EQ(launches()[0], Launch(u"\\Program Files\\Pimlet\\Pimlet.exe", u""));
}

TEST_F(LaunchIconTest, a_settings_key_that_is_not_one_word_starts_nothing)
{
    // The key comes from the pages file: it must not smuggle further arguments in.
    write_standin("Windows/ctlpnl.exe");
    // A space, quotes and a tab, each of which could change how a command line splits into
    // arguments. The program itself is present, so the empty list of launches is due to the key
    // alone.
    for (const char16_t* key : {u"cplmain.cpl,3 /evil", u"\"cplmain.cpl,3\"", u"cplmain.cpl,3\t-x"}) {
        auto icon = make<home::SettingIcon>(u"setting", key);
        click(*icon);
        // A refused key looks to the user like a program that is gone: the icon falls back to the
        // default picture.
        EXPECT_EQ(icon->icon_node()->hicon(), phone->get_default_icon());
    }
    EXPECT_TRUE(launches().empty());
}

TEST_F(LaunchIconTest, the_help_icon_opens_the_help_link_of_the_language_inside_the_install_folder)
{
    // Turns logging on, since the first click below starts nothing and only its log line shows
    // which path was tried.
    foundation::reg_write_dword(foundation::hemlo_key, u"Log", 1);
    write_standin("Windows/iexplore.exe");
    test::write_file(device_root.host("Program Files/Corvane/help.htm"), {'x'});
    // Gives .htm files a program; without it a correct link would start nothing either.
    ASSERT_TRUE(platform::set_host_setting("association.htm", "\\Windows\\iexplore.exe"));
    auto help = make<home::HelpIcon>(u"peghelp", u"\\Windows\\Start Menu\\Programs\\Help.lnk");

    // Without the text the key itself is the file name.
    click(*help);
    EXPECT_NE(log_text(device_root.path()).find("execute_file(\\Program Files\\Corvane\\Help_link} {)"),
        std::string::npos);
    EXPECT_TRUE(launches().empty());

    // The same icon serves the next click, so the link is read from the language texts at each
    // click and not kept from its creation.
    skin->parse_text(u"Help_link=help.htm");
    click(*help);
    ASSERT_EQ(launches().size(), 1u);
    EXPECT_EQ(launches()[0], Launch(u"\\Windows\\iexplore.exe", u"\\Program Files\\Corvane\\help.htm"));

    // A link that leaves the install folder opens nothing.
    for (const char16_t* link : {u"Help_link=..\\..\\Windows\\iexplore.exe", u"Help_link=%windows%\\x.htm"}) {
        // The first link climbs two folders from the install folder to a program that does exist,
        // so only the check on the folder can stop it. The second would leave through a variable
        // in the path.
        skin->parse_text(link);
        click(*help);
    }
    // Still the one launch from before the loop.
    EXPECT_EQ(launches().size(), 1u);
}

TEST_F(LaunchIconTest, the_help_camera_browser_and_contacts_icons_show_the_translated_link_title)
{
    // The title, taken from the link's file name, serves as the key of the text: "Camera.lnk"
    // gives "Camera" and that gives "Kamera". No link file exists here and nothing is painted, so
    // the label is ready once the icon is made.
    skin->parse_text(u"Camera=Kamera");
    EXPECT_EQ(make(u"camera", u"\\Windows\\Start Menu\\Programs\\Camera.lnk")->label()->text(), u"Kamera");
    // Without a text of the language the title itself shows.
    EXPECT_EQ(make(u"ie", u"\\Windows\\Start Menu\\Programs\\Internet Explorer.lnk")->label()->text(),
        u"Internet Explorer");
}

TEST_F(LaunchIconTest, a_program_key_shows_the_skins_picture_of_the_program_instead_of_the_icon)
{
    auto calc = make<home::LinkIcon>(u"calc", u"\\Windows\\Start Menu\\Programs\\Calculator.lnk");
    // The program's own icon is hidden, because the picture from the skin takes its place.
    EXPECT_FALSE(calc->icon_node()->visible());
    auto* library = dynamic_cast<gui::ImageElement*>(calc->find(u"image_calc"));
    ASSERT_NE(library, nullptr);
    // The picture is copied from a child of the skin node named after the key. That child is only
    // a store of pictures and stays hidden itself.
    EXPECT_TRUE(calc->image()->image().equals(library->image()));
    EXPECT_FALSE(library->is_visible());

    // Same parameter, other key: it is the key and not the path that selects the skin's picture.
    auto link = make<home::LinkIcon>(u"link", u"\\Windows\\Start Menu\\Programs\\Calculator.lnk");
    EXPECT_TRUE(link->icon_node()->visible());
    EXPECT_FALSE(link->image()->image().equals(library->image()));

    gui::PropertiesImpl broken(test::install_skin(device_root, "home_broken"), 96);
    // This skin lacks the picture. A program key cannot do without it and throws, while a plain
    // link never asks for it and is still made.
    EXPECT_THROW(create_icon(u"calc", broken, home::Label::shown), pelkor::NodeNotFound);
    EXPECT_NE(create_icon(u"link", broken, home::Label::shown), nullptr);
}

TEST_F(LaunchIconTest, a_link_fills_its_icon_and_title_at_the_first_paint)
{
    write_standin("Windows/notes.exe");
    write_link("Windows/Start Menu/Programs/Notes.lnk", "\\Windows\\notes.exe");
    auto icon = make<home::LinkIcon>(u"link", u"\\Windows\\Start Menu\\Programs\\Notes.lnk");
    // Until the first paint the label holds the text from the skin and the picture is empty; the
    // shortcut has not been resolved yet.
    EXPECT_EQ(icon->label()->text(), u"skin text");
    EXPECT_FALSE(icon->icon_node()->has_icon());
    paint(*icon);
    EXPECT_EQ(icon->label()->text(), u"Notes");
    // Resolving the link gives its target in lower case, although the link file spells it with a
    // capital.
    EXPECT_EQ(icon->applet().target, u"\\windows\\notes.exe");
    EXPECT_TRUE(icon->icon_node()->has_icon());
    // The very handle that the Device gives for the shortcut, so the comparison needs no look at
    // pixels.
    EXPECT_EQ(
        icon->icon_node()->hicon(), phone->find_applet_icon(u"\\Windows\\Start Menu\\Programs\\Notes.lnk"));
}

TEST_F(LaunchIconTest, a_link_to_a_removed_program_shows_the_default_icon_on_paint_and_on_a_failed_tap)
{
    // The shortcut is gone with its program: no target.
    auto gone = make<home::LinkIcon>(u"link", u"\\Windows\\Start Menu\\Programs\\Gone.lnk");
    // Without a link file the title still comes from the path, so the user can see which program
    // went missing.
    paint(*gone);
    EXPECT_EQ(gone->icon_node()->hicon(), phone->get_default_icon());
    EXPECT_EQ(gone->label()->text(), u"Gone");

    // The shortcut stays, its program went after the first paint.
    write_standin("Windows/notes.exe");
    write_link("Windows/Start Menu/Programs/Notes.lnk", "\\Windows\\notes.exe");
    auto link = make<home::LinkIcon>(u"link", u"\\Windows\\Start Menu\\Programs\\Notes.lnk");
    // This paint must come while the program exists: the icon then holds the real picture, and the
    // later change to the default one can only come from the failed tap.
    paint(*link);
    EXPECT_NE(link->icon_node()->hicon(), phone->get_default_icon());
    std::filesystem::remove(device_root.host("Windows/notes.exe"));
    click(*link);
    EXPECT_TRUE(launches().empty());
    // The click alone replaced the picture; no second paint was needed.
    EXPECT_EQ(link->icon_node()->hicon(), phone->get_default_icon());

    auto file = make<home::FileIcon>(u"file", u"\\My Documents\\missing.txt");
    paint(*file);
    // A file icon titles itself with the file name without its extension, even if the file does
    // not exist.
    EXPECT_EQ(file->label()->text(), u"missing");
    click(*file);
    EXPECT_EQ(file->icon_node()->hicon(), phone->get_default_icon());
}

TEST_F(LaunchIconTest, a_setting_unknown_to_the_device_shows_the_default_icon_and_its_own_title)
{
    auto icon = make<home::SettingIcon>(u"setting", u"nothing.cpl,9");
    // Unlike a link, a setting does not show the skin's text before the first paint, and with no
    // applet found it stays without a title.
    EXPECT_EQ(icon->label()->text(), u"");
    paint(*icon);
    EXPECT_EQ(icon->icon_node()->hicon(), phone->get_default_icon());
    EXPECT_EQ(icon->label()->text(), u"");
    ByteSink sink;
    ASSERT_TRUE(icon->save(sink, 0));
    // No count was written here, so the record starts with its four page bytes and the length of
    // the kind is at index 4. An unclassified setting therefore stays a setting when saved.
    EXPECT_EQ(sink.data[4], 7u); // "setting"
}

TEST_F(LaunchIconTest, a_setting_the_device_classified_takes_its_kind_at_the_first_paint)
{
    // The demo device's control panel, which holds the battery applet.
    test::write_file(device_root.host("Windows/cplmain.cpl"),
        test::read_bytes(test::source_dir() / "data/device/files/Windows/cplmain.cpl"));
    // The Device from SetUp was made before the panel file was there. The old one is destroyed
    // first, so that two never exist side by side.
    phone.reset();
    phone = std::make_unique<device::Device>(nullptr);
    device::Applet battery;
    for (const auto& [key, applet] : phone->get_settings_applets())
        if (applet.kind == u"battery")
            battery = applet;
    // Stops if the loop found no battery applet; the rest would otherwise compare empty values
    // with each other.
    ASSERT_FALSE(battery.settings_key.empty());
    auto icon = make<home::SettingIcon>(u"setting", battery.settings_key);
    // The icon was made as a plain setting. This paint looks its key up in the Device and takes
    // over the title, picture and kind found there.
    paint(*icon);
    EXPECT_EQ(icon->label()->text(), battery.title);
    EXPECT_NE(icon->icon_node()->hicon(), phone->get_default_icon());
    ByteSink sink;
    ASSERT_TRUE(foundation::write_int(sink, 1, 4));
    ASSERT_TRUE(icon->save(sink, 0));
    const auto records = records_of(sink.data);
    ASSERT_EQ(records.size(), 1u);
    // The kind saved is the one learned at the paint, not the "setting" the icon was made with, so
    // saving after a paint can change the record.
    EXPECT_EQ(records[0].kind, u"battery");
    EXPECT_EQ(records[0].parameter, battery.settings_key);
    // Loaded again, the record is a battery status icon.
    EXPECT_NE(dynamic_cast<home::StateIcon*>(
                  create_icon(records[0].kind, *skin, home::Label::shown, records[0].parameter).get()),
        nullptr);
}

TEST_F(LaunchIconTest, the_activesync_indicator_follows_the_desktop_connection)
{
    auto icon = make<home::ActiveSyncIcon>(u"activesync");
    // The expected picture follows what the Device reports, 1 when connected and 0 when not, so
    // the test holds in either state.
    EXPECT_EQ(icon->indicator()->current(), phone->is_desktop_connected() ? 1u : 0u);
    // No parameter was given, so this title does not depend on a link.
    EXPECT_EQ(icon->label()->text(), u"ActiveSync");
}

class ContactIconTest : public LaunchIconTest {
protected:
    // Adds a contact with the device tool, run as a process of its own on the same device root,
    // and returns the new contact's id. The words given are the fields; the root and the command
    // go in front of them.
    int add(std::vector<std::string> words)
    {
        words.insert(words.begin(), {"--root", device_root.path().string(), "pim", "contact", "add"});
        const auto result = test_support::run_child(CORVANE_DEVICE_TOOL_PATH, words);
        EXPECT_EQ(result.exit_code, 0) << result.output;
        // Skips the word "contact " and reads up to the next space: "contact 12 Ada" would give
        // 12. If no space follows, the rest of the text is taken.
        const std::string id = result.output.substr(std::string("contact ").size());
        return std::stoi(id.substr(0, id.find(' ')));
    }

    std::string photo(int width, int height, std::uint16_t colour)
    {
        platform::Frame frame = platform::Frame::black(width, height);
        // A single colour makes it possible to check every pixel after scaling without knowing how
        // the scaling blends.
        std::fill(frame.pixels.begin(), frame.pixels.end(), colour);
        // Each call overwrites the same file, so a photo has to be added to its contact before the
        // next one is made. The path returned is one of the host, where the tool runs.
        const auto path = device_root.host("photo.png");
        EXPECT_TRUE(platform::write_png(frame, path));
        return path.string();
    }

    static const platform::Surface& shown(const home::ContactIcon& icon)
    {
        // Refers into the picture the icon shows now, so the icon must stay alive and unpainted
        // while the result is in use.
        return *icon.image()->image().rep().surface();
    }
};

TEST_F(ContactIconTest, a_photo_is_stretched_to_exactly_the_frames_size_whatever_its_aspect)
{
    // One photo far wider than high and one far higher than wide; keeping the aspect would leave
    // part of the 8 by 8 frame uncovered in both.
    for (const auto& [w, h] : {std::pair {40, 10}, std::pair {6, 30}}) {
        const int id = add({"--first", "Ada", "--last", "Lovelace", "--photo", photo(w, h, 0x07C0)});
        auto icon = make<home::ContactIcon>(u"contact", platform::utf8_to_utf16(std::to_string(id)));
        paint(*icon);
        EXPECT_EQ(icon->label()->text(), u"Ada Lovelace");
        EXPECT_FALSE(icon->bad()->visible());
        const platform::Surface& surface = shown(*icon);
        ASSERT_EQ(surface.width(), 8);
        ASSERT_EQ(surface.height(), 8);
        // The pitch is in bytes and a pixel has two, hence the division to step by rows. The
        // expected value is 0x07E0: the photo's green lacks the lowest of the six green bits, and
        // the loaded picture has it set.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(surface.pixels()[y * surface.pitch() / 2 + x], 0x07C0 | 0x0020) << x << "," << y;
    }
}

// Mended fault: at 192 dpi the photo was loaded at twice the frame's size on the screen, so a
// photo that filled the frame at 96 dpi sat small inside a ring of key colour.
TEST_F(ContactIconTest, at_192_dpi_a_photo_as_large_as_the_frame_on_the_screen_fills_it)
{
    // Replaces the fixture's skin before the icon is made. The frame that is 8 pixels wide at 96
    // dpi is 16 at 192.
    skin = std::make_unique<gui::PropertiesImpl>(test::install_skin(device_root, "home"), 192);
    const int id = add({"--first", "Ada", "--photo", photo(20, 20, 0x07C0)});
    auto icon = make<home::ContactIcon>(u"contact", platform::utf8_to_utf16(std::to_string(id)));
    paint(*icon);
    const platform::Surface& surface = shown(*icon);
    ASSERT_EQ(surface.width(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(surface.pixels()[y * surface.pitch() / 2 + x], 0x07C0 | 0x0020) << x << "," << y;
}

TEST_F(ContactIconTest, a_contact_without_photo_shows_the_frame_and_an_unreadable_one_the_bad_picture)
{
    const int plain = add({"--first", "Grace"});
    auto framed = make<home::ContactIcon>(u"contact", platform::utf8_to_utf16(std::to_string(plain)));
    // Taken before the paint, as the skin's own picture is what must still be there afterwards.
    const gui::Picture frame = framed->image()->image();
    paint(*framed);
    EXPECT_TRUE(framed->image()->image().equals(frame));
    EXPECT_EQ(framed->label()->text(), u"Grace");

    // No contact was added under this id, so the lookup at the paint fails.
    auto missing = make<home::ContactIcon>(u"contact", u"987654");
    const gui::Picture bad = missing->bad()->image();
    paint(*missing);
    // The bad picture is put into the place of the photo; the element it came from only stores it
    // and stays hidden. With no name to show, the label keeps the skin's text.
    EXPECT_TRUE(missing->image()->image().equals(bad));
    EXPECT_FALSE(missing->bad()->visible());
    EXPECT_EQ(missing->label()->text(), u"skin text");
}

TEST_F(ContactIconTest, a_tap_asks_for_the_contact_card_at_the_icons_centre)
{
    Heard heard;
    // The contact need not exist: the tap only passes on the id and leaves finding the contact to
    // the receiver.
    auto icon = make<home::ContactIcon>(u"contact", u"42");
    // Positions with fractions show that they are cut and not rounded: 10.5 counts as 10 and 20.9
    // as 20. Half the icon's size, 30 and 40, is then added for the centre.
    icon->position_x = 10.5;
    icon->position_y = 20.9;
    click(*icon);
    ASSERT_EQ(heard.seen.size(), 1u);
    EXPECT_EQ(heard.seen[0].flags[11], 1);
    EXPECT_EQ(heard.seen[0].contact_id, 42);
    EXPECT_EQ(heard.seen[0].x, 10 + 30);
    EXPECT_EQ(heard.seen[0].y, 20 + 40);
}

} // namespace
