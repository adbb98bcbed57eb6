/*
 * Writes small text modules into the Windows directory of a temporary device root, has
 * SettingsApplets load them, and checks which applets are stored, under which keys and with which
 * kinds. ElementApplets adds the finer kinds: associate() fills the settings and ties a key to a
 * kind through the registry, while classify_setting() judges a single key by the device model. The
 * log also shows how many applets a module was asked about. Modules have to be written before the
 * first fill, because a second one changes nothing.
 */
#include "device/settings_applets.h"

#include "catalogue_log.h"
#include "device/element_applets.h"
#include "device/icon_list.h"
#include "foundation/registry.h"
#include "platform/host_settings.h"
#include "support/temp_device_root.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

struct Described {
    std::string name;
    std::string icon;
    std::string info;
};

// cplmain's applets: those the status icons open have icons, and a few others.
std::vector<Described> cplmain_applets()
{
    std::vector<Described> applets(24);
    for (std::size_t i = 0; i < applets.size(); ++i)
        applets[i].name = "Applet " + std::to_string(i);
    // Index 0 gets an icon but no special kind; the other five are indexes that classify_setting()
    // knows for cplmain.cpl. The remaining eighteen have no icon and so are not stored.
    for (int i : {0, 3, 4, 16, 20, 23})
        applets[static_cast<std::size_t>(i)].icon = "settings";
    applets[3].name = "Power";
    applets[3].info = "Battery and power saving";
    return applets;
}

class SettingsAppletsTest : public test_support::DeviceRootTest {
protected:
    // The head lands in the [controlpanel] section, before the first [applet], where a case puts
    // lines such as count=-5 or init=fail. The stream closes on return, so the module is complete
    // on disk before a fill reads it.
    void module(const std::string& file, const std::vector<Described>& applets, const std::string& head = "")
    {
        std::ofstream out(device_root.host("Windows") / file, std::ios::binary);
        out << "[controlpanel]\n" << head;
        for (const auto& applet : applets) {
            out << "[applet]\nname=" << applet.name << "\ninfo=" << applet.info << "\n";
            if (!applet.icon.empty())
                out << "icon=" << applet.icon << "\n";
        }
    }

    std::map<std::u16string, std::u16string> kinds() const
    {
        std::map<std::u16string, std::u16string> result;
        for (const auto& [key, applet] : settings.settings_applets())
            result[key] = applet.kind;
        return result;
    }

    static std::u16string association(const char16_t* kind)
    {
        std::u16string key;
        foundation::reg_read_string(device::element_applets_key, kind, key);
        return key;
    }

    // An applet asked about leaves one "Name {" in the log, with or without an icon, so this
    // counts more than what is stored. It reads device_log alone; a log kept elsewhere has to be
    // copied there first.
    std::size_t inquiries() const
    {
        std::size_t count = 0;
        for (auto at = device_log.text.find(u"Name {"); at != std::u16string::npos;
             at = device_log.text.find(u"Name {", at + 1))
            ++count;
        return count;
    }

    // Declared before settings, which is built from these three and writes to the log during later
    // fills. Members are destroyed in reverse order, so settings goes first.
    CatalogueLog device_log;
    device::IconList icons;
    device::ElementApplets elements {u"Corvane Host Phone"};
    device::SettingsApplets settings {icons, device_log, elements};
};

TEST_F(SettingsAppletsTest, applets_with_icons_are_stored_under_their_keys)
{
    module("cplmain.cpl", cplmain_applets());
    settings.fill_settings_applets();
    // The kinds are still the plain ones, as associate() has not run: cplmain.cpl,3 would be
    // battery after it. AppletProfile is there although no module supplies it.
    const std::map<std::u16string, std::u16string> expected {{u"AppletProfile", u"profile"},
        {u"cplmain.cpl,0", u"setting"}, {u"cplmain.cpl,16", u"setting"}, {u"cplmain.cpl,20", u"setting"},
        {u"cplmain.cpl,23", u"setting"}, {u"cplmain.cpl,3", u"setting"}, {u"cplmain.cpl,4", u"setting"}};
    EXPECT_EQ(kinds(), expected);

    platform::HICON icon = nullptr;
    const auto power = settings.get_applet(u"cplmain.cpl,3", icon);
    EXPECT_EQ(power.title, u"Power");
    EXPECT_EQ(power.settings_key, u"cplmain.cpl,3");
    EXPECT_EQ(icon, icons.find(u"cplmain.cpl,3"));
    EXPECT_NE(icon, nullptr);

    // A marker value shows whether icon was written. The key cplmain.cpl,1 has no stored applet
    // and leaves it alone, whereas the stored AppletProfile sets it to null.
    const auto sentinel = reinterpret_cast<platform::HICON>(1);
    icon = sentinel;
    EXPECT_EQ(settings.get_applet(u"cplmain.cpl,1", icon).title, u"");
    EXPECT_EQ(icon, sentinel);
    EXPECT_EQ(settings.get_applet(u"AppletProfile", icon).title, u"");
    EXPECT_EQ(icon, nullptr);

    const std::u16string head
        = u"Settings applets :\nlibrary_path: \\Windows\\cplmain.cpl Cpl: cplmain.cpl\n";
    EXPECT_EQ(device_log.text.substr(0, head.size()), head);
    EXPECT_NE(device_log.text.find(u"Name {Applet 1} Info {}  i=1 Icon=0\n"), std::u16string::npos);
    EXPECT_NE(device_log.text.find(u"Name {Power} Info {Battery and power saving}  i=3 Icon="),
        std::u16string::npos);
}

TEST_F(SettingsAppletsTest, later_fills_do_nothing)
{
    module("cplmain.cpl", cplmain_applets());
    settings.fill_settings_applets();
    const auto text = device_log.text;
    module("extra.cpl", {{"Extra", "settings", ""}});
    settings.fill_settings_applets();
    EXPECT_EQ(device_log.text, text);
    EXPECT_FALSE(settings.settings_applets().count(u"extra.cpl,0"));
}

// A module's answers are outside input: its count is capped and its texts are read only
// within their fields.
TEST_F(SettingsAppletsTest, hostile_modules_are_asked_within_bounds)
{
    struct Case {
        const char* label;
        std::string head;
        std::vector<Described> applets;
        std::size_t asked;
        std::u16string title;
        std::u16string logged;
    };
    // A count of 2147483647 stops at 64 inquiries although the file describes one applet, and -5
    // gives none. A name of 40 characters is cut to 32 and an info of 70 to 64. Applets without
    // icons are still asked about, but leave no title to find.
    const std::vector<Case> cases {
        {"huge count", "count=2147483647\n", {{"Big", "settings", ""}}, 64, u"Big", u"Name {Big}"},
        {"negative count", "count=-5\n", {{"Neg", "settings", ""}}, 0, u"", u"Cpl: hostile1.cpl\n"},
        {"texts filling their fields", "", {{std::string(40, 'n'), "settings", std::string(70, 'i')}}, 1,
            std::u16string(32, u'n'),
            u"Name {" + std::u16string(32, u'n') + u"} Info {" + std::u16string(64, u'i') + u"} "},
        {"no icons", "", {{"Plain", "", ""}, {"Plainer", "", ""}}, 2, u"", u"Name {Plainer}"},
        {"refuses to start", "init=fail\n", {{"Never", "settings", ""}}, 0, u"", u""},
    };
    // The number goes into the file name, and the negative count case looks for hostile1.cpl in
    // the log, so that case has to stay second in the table.
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = "hostile" + std::to_string(n++) + ".cpl";
        CatalogueLog log;
        device::SettingsApplets applets {icons, log, elements};
        module(file, c.applets, c.head);
        applets.load_control_panel(u"\\Windows\\" + std::u16string(file.begin(), file.end()));
        device_log.text = log.text;
        EXPECT_EQ(inquiries(), c.asked) << c.label;
        EXPECT_NE(log.text.find(c.logged), std::u16string::npos) << c.label;
        platform::HICON icon = nullptr;
        const std::u16string key = std::u16string(file.begin(), file.end()) + u",0";
        EXPECT_EQ(applets.get_applet(key, icon).title, c.title) << c.label;
    }
}

TEST_F(SettingsAppletsTest, modules_without_an_entry_point_or_a_descriptor_add_nothing)
{
    module("cplmain.cpl", cplmain_applets());
    module("plain.cpl", {{"Plain", "", ""}});
    std::ofstream(device_root.host("Windows/code.cpl"), std::ios::binary) << "MZ";
    // Takes the entry point away from cplmain.cpl, whose applets would otherwise be stored, so it
    // has to be set before the fill. The one entry left is AppletProfile.
    platform::set_host_setting("module.cplmain.CPlApplet", "off");
    settings.fill_settings_applets();
    EXPECT_EQ(settings.settings_applets().size(), 1u);
    // A module that starts keeps its line in the device log, applets or not.
    EXPECT_NE(
        device_log.text.find(u"library_path: \\Windows\\plain.cpl Cpl: plain.cpl\n"), std::u16string::npos);
    EXPECT_EQ(device_log.text.find(u"cplmain"), std::u16string::npos);
    EXPECT_EQ(device_log.text.find(u"code"), std::u16string::npos);
}

TEST_F(SettingsAppletsTest, settings_keys_classify_by_model)
{
    struct Case {
        const char16_t* model;
        const char16_t* key;
        const char16_t* kind;
    };
    // The same key can change kind with the model: asus.cpl,11 is battery on the Asus P535 and
    // nothing on the Asus P536. Case matters too, since CPLMAIN.CPL,16 gets no kind where
    // cplmain.cpl,16 is the clock.
    const std::vector<Case> cases {
        {u"Asus P535", u"asus.cpl,11", u"battery"},
        {u"Asus P536", u"asus.cpl,11", u""},
        {u"P3050", u"mycpl.cpl,7", u"battery"},
        {u"Asus P535", u"mycpl.cpl,7", u""},
        {u"Any", u"cplmain.cpl,3", u"battery"},
        {u"Any", u"powerg.cpl,0", u"battery"},
        {u"Any", u"powerapplet.cpl,0", u"battery"},
        {u"Any", u"htccpl.cpl,7", u"battery"},
        {u"Any", u"power.cpl,0", u"battery"},
        {u"Palm Treo 800w", u"plmocpl.cpl,0", u"operator"},
        {u"Any", u"plmocpl.cpl,0", u""},
        {u"Any", u"cplmain.cpl,20", u"operator"},
        {u"Any", u"cplmain.cpl,23", u"bluetooth"},
        {u"Any", u"cplmain.cpl,4", u"memory"},
        {u"Any", u"cplmain.cpl,16", u"clock"},
        {u"Any", u"CPLMAIN.CPL,16", u""},
        {u"Any", u"cplmain.cpl,1", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device::ElementApplets(c.model).classify_setting(c.key), c.kind)
            << std::string(c.key, c.key + std::char_traits<char16_t>::length(c.key));
}

TEST_F(SettingsAppletsTest, detection_remembers_the_last_key_of_each_kind)
{
    module("cplmain.cpl", cplmain_applets());
    module("power.cpl", {{"Battery", "settings", ""}});
    // No fill comes first, so associate() loads the modules itself. Both cplmain.cpl,3 and
    // power.cpl,0 keep the kind battery, but the registry holds one key per kind and the later one
    // stays.
    elements.associate(settings);
    EXPECT_EQ(association(u"battery"), u"power.cpl,0");
    EXPECT_EQ(elements.get_element_applet(u"battery"), u"power.cpl,0");
    EXPECT_EQ(association(u"memory"), u"cplmain.cpl,4");
    EXPECT_EQ(association(u"clock"), u"cplmain.cpl,16");
    EXPECT_EQ(association(u"operator"), u"cplmain.cpl,20");
    EXPECT_EQ(association(u"bluetooth"), u"cplmain.cpl,23");
    const auto found = kinds();
    EXPECT_EQ(found.at(u"cplmain.cpl,3"), u"battery");
    EXPECT_EQ(found.at(u"power.cpl,0"), u"battery");
    EXPECT_EQ(found.at(u"cplmain.cpl,0"), u"setting");
    EXPECT_EQ(elements.get_element_applet(u"profile"), u"");
}

TEST_F(SettingsAppletsTest, remembered_associations_stop_detection)
{
    module("cplmain.cpl", cplmain_applets());
    // Has to be written before associate(). One remembered kind stops detection for the others
    // too, so operator stays without a key. The remembered key also outranks the classification:
    // cplmain.cpl,4 becomes battery and not memory.
    foundation::reg_write_string(device::element_applets_key, u"battery", u"cplmain.cpl,4");
    elements.associate(settings);
    const auto found = kinds();
    EXPECT_EQ(found.at(u"cplmain.cpl,4"), u"battery");
    EXPECT_EQ(found.at(u"cplmain.cpl,3"), u"setting");
    EXPECT_EQ(found.at(u"cplmain.cpl,20"), u"setting");
    EXPECT_EQ(association(u"operator"), u"");
    EXPECT_EQ(elements.get_element_applet(u"battery"), u"cplmain.cpl,4");
}

} // namespace
