#include "catalogue_log.h"
#include "device/calendar_listener.h"
#include "device/contact_store.h"
#include "device/element_applets.h"
#include "device/icon_list.h"
#include "device/program_catalogue.h"
#include "device/settings_applets.h"
#include "foundation/device_info.h"
#include "foundation/installed_apps.h"
#include "foundation/registry.h"
#include "platform/fs/path_mapper.h"
#include "platform/process/launch_target.h"
#include "platform/process/standin_description.h"
#include "support/temp_device_root.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the root is in
// place before the log and the icon list and outlives both. Keep device_root first.
class DemoDeviceTest : public ::testing::Test {
protected:
    test_support::TempDeviceRoot device_root {test_support::RootContents::demo};
    CatalogueLog device_log;
    device::IconList icons;
};

TEST_F(DemoDeviceTest, a_fresh_root_holds_the_phone_programs_as_stand_ins)
{
    // A readable description is asked for, which is more than a file of that name. EXPECT lets the
    // loop go on after a miss, and the streamed name tells which program it was.
    for (const char* program :
        {"poutlook", "Tmail", "pmail", "cprog", "ctlpnl", "camera", "iexplore", "repllog", "peghelp", "calc"})
        EXPECT_TRUE(
            platform::read_standin_description(device_root.host("Windows") / (std::string(program) + ".exe")))
            << program;
    EXPECT_TRUE(platform::read_standin_description(device_root.host("Program Files/Parlo/Parlo.exe")));
    EXPECT_TRUE(platform::read_standin_description(device_root.host("Program Files/Pimlet/Pimlet.exe")));
}

TEST_F(DemoDeviceTest, a_fresh_root_starts_with_the_demo_registry_once)
{
    std::u16string name;
    EXPECT_TRUE(foundation::reg_read_string(
        u"HKEY_LOCAL_MACHINE\\System\\State\\Phone", u"Current Operator Name", name));
    EXPECT_EQ(name, u"Corvane Mobile");
    // Starts at a value other than the expected 2, so the 2 below can only come from the registry.
    int unread = 0;
    EXPECT_TRUE(foundation::reg_read_dword(
        u"HKEY_CURRENT_USER\\System\\State\\Messages\\SMS\\Unread", u"Count", unread));
    EXPECT_EQ(unread, 2);
    // The values are already readable here while the seed file is gone, so no seed is left that
    // could be applied again over later changes.
    EXPECT_FALSE(std::filesystem::exists(device_root.host(".host/registry.seed")));
}

TEST_F(DemoDeviceTest, the_help_document_of_each_language_opens_in_the_browser)
{
    // The last argument replaces a value inherited from the environment. It stays set for the rest
    // of the process.
    setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    for (const char16_t* document : {u"help.html", u"hilfe.html"}) {
        const std::u16string path = u"\\Program Files\\Corvane\\" + std::u16string(document);
        // A document is resolved here, not a program: the browser becomes the program and the
        // document's path its parameters. The path holds a space and still comes back without
        // quotes.
        const auto target = platform::resolve_launch(path, u"");
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->program, u"\\Windows\\iexplore.exe");
        EXPECT_EQ(target->parameters, path);
    }
}

// Parlo is there but not installed, so the SMS action goes to the phone's own messaging.
TEST_F(DemoDeviceTest, parlo_is_installed_only_by_its_registry_value)
{
    std::u16string path;
    // Parlo.exe lies in the root, so a false here shows that the file alone does not count as
    // installed.
    EXPECT_FALSE(foundation::is_app_installed(u"Hemlo Parlo", u"Parlo.exe", path));
    // The key ends in the same name that is_app_installed is given, and InstallDir is the folder
    // that holds the program file.
    foundation::reg_write_string(
        u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Hemlo Parlo", u"InstallDir", u"\\Program Files\\Parlo");
    EXPECT_TRUE(foundation::is_app_installed(u"Hemlo Parlo", u"Parlo.exe", path));
}

// Every shortcut of the start menu starts one of the demo's stand-ins, aliases included.
TEST_F(DemoDeviceTest, every_shortcut_starts_its_stand_in)
{
    setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    // Titles are paths below the Programs folder without ".lnk", so "Accessories\icon" becomes
    // \Windows\Start Menu\Programs\Accessories\icon.lnk. Several titles share a program on
    // purpose.
    const std::pair<const char16_t*, const char16_t*> expected[] {
        {u"Internet Explorer", u"\\Windows\\iexplore.exe"}, {u"Calendar", u"\\Windows\\poutlook.exe"},
        {u"Tasks", u"\\Windows\\poutlook.exe"}, {u"Contacts", u"\\Windows\\poutlook.exe"},
        {u"Pictures & Videos", u"\\Windows\\camera.exe"}, {u"ActiveSync", u"\\Windows\\repllog.exe"},
        {u"Help", u"\\Windows\\peghelp.exe"}, {u"Calculator", u"\\Windows\\calc.exe"},
        {u"Notes", u"\\Windows\\notes.exe"}, {u"Word Mobile", u"\\Windows\\pword.exe"},
        {u"Excel Mobile", u"\\Windows\\pxl.exe"}, {u"Messaging", u"\\Windows\\Tmail.exe"},
        {u"Windows Media", u"\\Windows\\wmplayer.exe"}, {u"File Explorer", u"\\Windows\\fexplore.exe"},
        {u"Phone", u"\\Windows\\cprog.exe"}, {u"Pimlet", u"\\Program Files\\Pimlet\\Pimlet.exe"},
        {u"Address Book", u"\\Program Files\\Pimlet\\Pimlet.exe"}, {u"Settings", u"\\Windows\\ctlpnl.exe"},
        {u"Accessories\\icon", u"\\Windows\\ctlpnl.exe"}};
    for (const auto& [title, program] : expected) {
        const std::u16string link = u"\\Windows\\Start Menu\\Programs\\" + std::u16string(title) + u".lnk";
        auto target = platform::resolve_launch(link, u"");
        // Narrows the title unit by unit for the failure message, which is enough because the
        // titles are plain ASCII.
        ASSERT_TRUE(target) << std::string(title, title + std::char_traits<char16_t>::length(title));
        EXPECT_EQ(target->program, program);
    }
    // Calendar, Tasks and Contacts all start poutlook.exe, so the program does not tell them
    // apart. The parameters carried by the shortcut do.
    EXPECT_EQ(platform::resolve_launch(u"\\Windows\\Start Menu\\Programs\\Calendar.lnk", u"")->parameters,
        u"calendar");
}

TEST_F(DemoDeviceTest, the_start_menu_gives_every_kind_of_catalogue_entry)
{
    device::ProgramCatalogue catalogue {icons, device_log};
    // The applets are read only after this call has filled them.
    catalogue.fill_application_applets();
    std::set<std::u16string> keys;
    for (const auto& [key, applet] : catalogue.application_applets())
        keys.insert(key);
    const std::u16string programs = u"\\Windows\\Start Menu\\Programs\\";
    // Keys come in two forms: "Applet" with a name, or the full path of the shortcut. The whole
    // set is compared, so it also shows that Address Book, which starts the same program as
    // Pimlet, and Accessories\icon, which starts the same one as Settings, add no entry of their
    // own.
    const std::set<std::u16string> expected {u"Appletactivesync", u"Appletcalc", u"Appletcalendar",
        u"Appletcamera", u"Appletcontacts", u"Appletfexplore", u"Appletie", u"Appletnotes", u"Appletpeghelp",
        u"Appletpword", u"Appletpxl", u"Applettasks", u"Applettmail", u"Appletwmplayer", u"AppletPhone",
        u"AppletSms", u"AppletEmail", programs + u"Pimlet.lnk", programs + u"Settings.lnk"};
    EXPECT_EQ(keys, expected);
    const auto& contacts = catalogue.application_applets().at(u"Appletcontacts");
    EXPECT_EQ(contacts.title, u"Contacts");
    // The catalogue spells the folder in lower case where resolve_launch gives \Windows, and the
    // comparison is exact.
    EXPECT_EQ(contacts.target, u"\\windows\\poutlook.exe");
    EXPECT_EQ(catalogue.application_applets().at(u"Appletpeghelp").target, u"\\windows\\peghelp.exe");
}

TEST_F(DemoDeviceTest, the_control_panel_gives_every_status_icon_its_applet)
{
    device::ElementApplets elements {foundation::oem_name()};
    device::SettingsApplets settings {icons, device_log, elements};
    // The settings are built with a reference to the elements, and only then are the elements
    // associated with them. The lookups below come after both steps.
    elements.associate(settings);
    const std::pair<const char16_t*, const char16_t*> expected[] {{u"battery", u"cplmain.cpl,3"},
        {u"memory", u"cplmain.cpl,4"}, {u"clock", u"cplmain.cpl,16"}, {u"operator", u"cplmain.cpl,20"},
        {u"bluetooth", u"cplmain.cpl,23"}};
    for (const auto& [kind, key] : expected) {
        EXPECT_EQ(elements.get_element_applet(kind), key);
        platform::HICON icon = nullptr;
        // Goes back the other way: the key found for an element must lead to an applet of that
        // same kind. The icon starts as null, so a handle can only come from this call.
        EXPECT_EQ(settings.get_applet(key, icon).kind, kind);
        EXPECT_NE(icon, nullptr);
    }
    std::size_t plain = 0;
    for (const auto& [key, applet] : settings.settings_applets())
        plain += applet.kind == u"setting" ? 1 : 0;
    EXPECT_GE(plain, 2u);
}

TEST_F(DemoDeviceTest, a_fresh_root_lists_contacts_with_photos_and_every_field_category)
{
    device::ContactStore store(nullptr);
    std::vector<device::Contact> contacts;
    store.load_all(contacts);
    ASSERT_GE(contacts.size(), 4u);
    std::set<int> categories;
    int with_photo = 0;
    int without_photo = 0;
    for (auto& contact : contacts) {
        for (const auto& field : contact.fields)
            categories.insert(field.category);
        // The picture is loaded separately at the size asked for. A photo that does not decode
        // leaves it empty and is counted as missing, which would pull with_photo below its bound.
        store.load_picture(contact, {48, 48});
        ++(contact.picture.is_empty() ? without_photo : with_photo);
    }
    // The PNG and the JPEG photos both decode.
    EXPECT_GE(with_photo, 4);
    EXPECT_GE(without_photo, 1);
    // Category 3 is absent on purpose: the set is compared exactly, so a field of another category
    // fails as well.
    EXPECT_EQ(categories, (std::set<int> {0, 1, 2, 4}));
}

TEST_F(DemoDeviceTest, a_fresh_root_lists_appointments_of_every_recurrence_type_with_some_coming)
{
    device::CalendarListener listener(nullptr);
    std::set<int> types;
    bool all_day = false;
    bool timed = false;
    bool bounded = false;
    for (const auto& event : listener.events()) {
        if (event.recurring) {
            types.insert(static_cast<int>(event.recurrence_type));
            bounded = bounded || !event.no_end;
        }
        (event.all_day ? all_day : timed) = true;
    }
    // The numbers have a gap at 4. An event that does not recur adds no type, so a one-time
    // appointment cannot fill in for a pattern.
    EXPECT_EQ(types, (std::set<int> {0, 1, 2, 3, 5, 6}));
    EXPECT_TRUE(all_day);
    EXPECT_TRUE(timed);
    EXPECT_TRUE(bounded);
    // Dated from the day the root was laid out, so the agenda always has something.
    EXPECT_GE(listener.upcoming_count(), 3);
}

} // namespace
