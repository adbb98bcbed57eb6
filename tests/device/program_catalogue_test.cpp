/*
 * Checks how ProgramCatalogue turns the shortcuts of the Start Menu's Programs folder into
 * applets. The fixture writes shortcut files and registry entries into a temporary device root, a
 * test then fills the catalogue, and stored() reduces the applets to the fields that are compared.
 * A recognised program is stored under a key made from its kind, another shortcut under its device
 * path, and phone, sms and email are present without a shortcut. Once resolved, a shortcut keeps
 * its result even when its file changes or disappears.
 */
#include "device/program_catalogue.h"

#include "catalogue_log.h"
#include "device/icon_list.h"
#include "device/link_resolution.h"
#include "foundation/registry.h"
#include "support/temp_device_root.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace {

// The folder as the device names it, with backslashes; link() writes to the matching host folder.
constexpr const char16_t* programs = u"\\Windows\\Start Menu\\Programs\\";

struct Stored {
    std::u16string kind;
    std::u16string title;
    std::u16string target;
    std::u16string link_path;
};

// The comparison of whole maps in the tests needs equality for their values.
bool operator==(const Stored& a, const Stored& b)
{
    return a.kind == b.kind && a.title == b.title && a.target == b.target && a.link_path == b.link_path;
}

// GoogleTest finds this by its name and argument type and uses it in failure messages. Each
// char16_t is narrowed to a char, which is enough for the ASCII text used here.
void PrintTo(const Stored& s, std::ostream* out)
{
    *out << std::string(s.kind.begin(), s.kind.end()) << " / " << std::string(s.title.begin(), s.title.end())
         << " / " << std::string(s.target.begin(), s.target.end());
}

class ProgramCatalogueTest : public test_support::DeviceRootTest {
protected:
    void SetUp() override
    {
        // A shortcut such as :MSCALENDAR names a key below rai_key instead of a program, and its
        // value 1 holds the command. All three commands start the same program and differ only in
        // their argument, so the target path alone cannot tell the kinds apart.
        const std::u16string rai = device::rai_key;
        foundation::reg_write_string(rai + u":MSCALENDAR", u"1", u"poutlook.exe calendar");
        foundation::reg_write_string(rai + u":MSTASKS", u"1", u"poutlook.exe tasks");
        foundation::reg_write_string(rai + u":MSCONTACTS", u"1", u"poutlook.exe contacts");
    }

    // Writes a shortcut as the length of the command, a # and the command: \Windows\camera.exe
    // becomes 19#\Windows\camera.exe, and an empty command becomes 0#. Missing folders are
    // created, so a name may contain a subfolder, and an existing shortcut is overwritten.
    void link(const std::string& name, const std::string& command)
    {
        auto path = device_root.host("Windows/Start Menu/Programs") / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::to_string(command.size()) << "#" << command;
    }

    std::map<std::u16string, Stored> stored() const
    {
        std::map<std::u16string, Stored> result;
        for (const auto& [key, applet] : catalogue.application_applets())
            result[key] = {applet.kind, applet.title, applet.target, applet.link_path};
        return result;
    }

    static std::u16string path_of(const std::u16string& name) { return programs + name; }

    CatalogueLog device_log;
    device::IconList icons;
    // Declared after icons and device_log because it is constructed from them, and members are
    // constructed in the order of their declaration.
    device::ProgramCatalogue catalogue {icons, device_log};
};

TEST_F(ProgramCatalogueTest, shortcuts_are_stored_under_their_program_key_or_their_path)
{
    link("Camera.lnk", "\\Windows\\camera.exe");
    link("Internet Explorer.lnk", "\"\\Windows\\iexplore.exe\" http://example.org");
    link("Calendar.lnk", ":MSCALENDAR");
    link("Tasks.lnk", ":MSTASKS");
    link("Contacts.lnk", ":MSCONTACTS");
    link("ActiveSync.lnk", "repllog.exe");
    link("Help.lnk", "peghelp.exe?ceshell");
    link("Calculator.lnk", "\\Windows\\MobileCalculator.exe");
    link("Pimlet.lnk", "\\Windows\\Pimlet.exe");
    link("Phone.lnk", "\\Windows\\cprog.exe");
    // These two names differ only in case, so the host's file system has to tell them apart. The
    // lower-case icon.lnk is left out of the catalogue, although its target is a known program,
    // while Icon.lnk is an ordinary shortcut.
    link("icon.lnk", "\\Windows\\camera.exe");
    link("Icon.lnk", "\\Windows\\tool.exe");
    link("Broken.lnk", "");
    link("Office/Notes.lnk", "\\Windows\\notes.exe");
    catalogue.fill_application_applets();

    const std::map<std::u16string, Stored> expected {
        {u"Appletcamera", {u"camera", u"Camera", u"\\windows\\camera.exe", path_of(u"Camera.lnk")}},
        {u"Appletie",
            {u"ie", u"Internet Explorer", u"\\windows\\iexplore.exe", path_of(u"Internet Explorer.lnk")}},
        {u"Appletcalendar", {u"calendar", u"Calendar", u"\\windows\\poutlook.exe", path_of(u"Calendar.lnk")}},
        {u"Applettasks", {u"tasks", u"Tasks", u"\\windows\\poutlook.exe", path_of(u"Tasks.lnk")}},
        {u"Appletcontacts", {u"contacts", u"Contacts", u"\\windows\\poutlook.exe", path_of(u"Contacts.lnk")}},
        {u"Appletactivesync",
            {u"activesync", u"ActiveSync", u"\\windows\\repllog.exe", path_of(u"ActiveSync.lnk")}},
        {u"Appletpeghelp", {u"peghelp", u"Help", u"\\windows\\peghelp.exe?ceshell", path_of(u"Help.lnk")}},
        {u"Appletcalc",
            {u"calc", u"Calculator", u"\\windows\\mobilecalculator.exe", path_of(u"Calculator.lnk")}},
        {u"Appletnotes", {u"notes", u"Notes", u"\\windows\\notes.exe", path_of(u"Office\\Notes.lnk")}},
        {path_of(u"Pimlet.lnk"), {u"link", u"Pimlet", u"\\windows\\pimlet.exe", path_of(u"Pimlet.lnk")}},
        {path_of(u"Icon.lnk"), {u"link", u"Icon", u"\\windows\\tool.exe", path_of(u"Icon.lnk")}},
        {path_of(u"Broken.lnk"), {u"link", u"Broken", u"", path_of(u"Broken.lnk")}},
        {u"AppletPhone", {u"phone", u"Phone", u"", u""}},
        {u"AppletSms", {u"sms", u"Sms", u"", u""}},
        {u"AppletEmail", {u"email", u"Email", u"", u""}},
    };
    EXPECT_EQ(stored(), expected);
    // Icons are looked up by the path of the shortcut, even where the applet is stored under a
    // program key.
    EXPECT_NE(catalogue.find_applet_icon(path_of(u"Camera.lnk")), nullptr);
    EXPECT_EQ(catalogue.find_applet_icon(path_of(u"icon.lnk")), nullptr);
}

TEST_F(ProgramCatalogueTest, pimlet_under_another_title_is_the_contacts_program)
{
    // The title decides here: the same program under the title Pimlet is a plain link in the test
    // above.
    link("People.lnk", "\\Windows\\Pimlet.exe");
    catalogue.fill_application_applets();
    ASSERT_TRUE(catalogue.application_applets().count(u"Appletcontacts"));
    EXPECT_EQ(catalogue.application_applets().at(u"Appletcontacts").title, u"People");
}

TEST_F(ProgramCatalogueTest, later_fills_add_new_shortcuts_and_keep_what_was_resolved)
{
    link("Camera.lnk", "\\Windows\\camera.exe");
    catalogue.fill_application_applets();
    EXPECT_EQ(device_log.text,
        u"Application applets :\nexe " + path_of(u"Camera.lnk") + u" \\windows\\camera.exe\n");

    // The shortcut is rewritten and then deleted before the second fill, so the applet checked
    // below can only come from the first.
    link("Camera.lnk", "\\Windows\\other.exe");
    link("Notes.lnk", "\\Windows\\notes.exe");
    std::filesystem::remove(device_root.host("Windows/Start Menu/Programs/Camera.lnk"));
    catalogue.fill_application_applets();
    const auto& applets = catalogue.application_applets();
    ASSERT_TRUE(applets.count(u"Appletcamera"));
    EXPECT_EQ(applets.at(u"Appletcamera").target, u"\\windows\\camera.exe");
    EXPECT_TRUE(applets.count(u"Appletnotes"));
    // The device log lists the shortcuts of the first fill only.
    EXPECT_EQ(device_log.text.find(u"notes"), std::u16string::npos);
}

TEST_F(ProgramCatalogueTest, a_missing_start_menu_gives_the_built_ins_alone)
{
    std::filesystem::remove_all(device_root.host("Windows/Start Menu"));
    catalogue.fill_application_applets();
    // The three are phone, sms and email.
    EXPECT_EQ(catalogue.application_applets().size(), 3u);
}

TEST_F(ProgramCatalogueTest, link_targets_are_kept_per_shortcut)
{
    link("Camera.lnk", "\\Windows\\camera.exe");
    // No fill has run: get_link_target reads the shortcut itself and remembers the target, so the
    // rewritten file below does not change the answer.
    EXPECT_EQ(catalogue.get_link_target(path_of(u"Camera.lnk")), u"\\windows\\camera.exe");
    link("Camera.lnk", "\\Windows\\other.exe");
    EXPECT_EQ(catalogue.get_link_target(path_of(u"Camera.lnk")), u"\\windows\\camera.exe");
}

} // namespace
