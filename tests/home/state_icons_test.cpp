#include "byte_sink.h"
#include "device/device.h"
#include "device/element_applets.h"
#include "device/notification_listener.h"
#include "foundation/registry.h"
#include "gui/elements/multinode_element.h"
#include "gui/elements/progress_element.h"
#include "gui/elements/text_element.h"
#include "gui/graphics/render_surface.h"
#include "gui/skin/pelkor.h"
#include "home/icons/count_icon.h"
#include "home/icons/create_icon.h"
#include "home/icons/state_icon.h"
#include "home_fixture.h"
#include "platform/host_settings.h"
#include "platform/process/launch_journal.h"
#include "platform/process/standin_description.h"
#include "platform/state/bluetooth.h"
#include "platform/state/phone_state.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/utf16.h"
#include "standin_launches.h"
#include "support/child_process.h"
#include "support/eventually.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

using home::create_icon;
using home::StateIcon;

using test::ByteSink;

// Keeps a copy of each notification in order of arrival, so a test can check both how many came
// and what they held.
class Heard final : public device::NotificationListener {
public:
    void on_notification(const device::Notification& n) override { seen.push_back(n); }
    std::vector<device::Notification> seen;
};

// The pages-file record of a kind and its parameter, in the little-endian encoding.
std::vector<std::uint8_t> record(int page, const std::u16string& key, const std::u16string& parameter)
{
    // The page takes four bytes with only the low one filled, so it must stay below 256. Each text
    // follows as a one-byte count of UTF-16 units and two bytes per unit, the high one always
    // zero, which limits texts to 255 units below U+0100. Example: page 0, "battery" and an empty
    // parameter give 4 + 1 + 14 + 1 = 20 bytes.
    std::vector<std::uint8_t> bytes {static_cast<std::uint8_t>(page), 0, 0, 0};
    for (const auto* text : {&key, &parameter}) {
        bytes.push_back(static_cast<std::uint8_t>(text->size()));
        for (char16_t c : *text) {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(0);
        }
    }
    return bytes;
}

class StateIconTest : public test::HomeSkinTest {
protected:
    void SetUp() override
    {
        HomeSkinTest::SetUp();
        // The translations differ from the icons' keys on purpose, as in Battery=Power: a label
        // that shows "Power" can only have come through the skin. Weekday names are left out,
        // which the calendar test relies on.
        skin->parse_text(u"Battery=Power\nMemory=RAM\nSPhone=Network\nClock=Time\nBluetooth=BT\n"
                         u"Profile=Sound\nPhone=Calls\nSms=Texts\nEmail=Mail\nNoService=No network");
        setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    }

    std::unique_ptr<StateIcon> make(const std::u16string& key, const std::u16string& link_path = {})
    {
        auto icon = create_icon(key, *skin, home::Label::shown, link_path);
        auto* state = dynamic_cast<StateIcon*>(icon.get());
        EXPECT_NE(state, nullptr) << platform::utf16_to_utf8(key);
        if (state == nullptr)
            return nullptr;
        icon.release();
        return std::unique_ptr<StateIcon>(state);
    }

    // Gives null both when no element has the name and when it has another type. The icon keeps
    // ownership, so the pointer is good only as long as the icon lives.
    template<typename T> static T* child(StateIcon& icon, const char16_t* name)
    {
        return dynamic_cast<T*>(icon.find(name));
    }

    // Setting a host or registry value alone does not change an icon; this notification makes the
    // icons read their state again.
    void refresh()
    {
        device::Notification notification;
        notification.flags[device::notify::refresh_state] = 1;
        phone.post(notification);
    }

    // Puts a description file where the device expects a program, so that a tap has something to
    // start. The path is relative to the test's own root, missing folders are made, and the
    // temporary stream is closed at the end of the statement, so the file is complete on return.
    void write_standin(const std::filesystem::path& relative)
    {
        auto path = device_root.host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            << platform::write_standin_description({u"Program", u"StandinWnd", "", true});
    }

    // The icon is placed and laid out first so that the point (30, 40), the middle of the 60 by 80
    // box, falls on it. Both events share that point, and together they make one tap.
    void click(StateIcon& icon)
    {
        icon.place_x(0, 60);
        icon.place_y(0, 80);
        icon.layout_x();
        icon.layout_y();
        icon.mouse_button({30, 40, 1000, 0, 1, 0});
        icon.mouse_button({30, 40, 1050, 0, 0, 0});
    }

    // Every program a case started is a stand-in that obeys WM_CLOSE: close each, so that none
    // outlives the case's root.
    void TearDown() override
    {
        test::close_started_standins();
        HomeSkinTest::TearDown();
    }

    // Pairs of program path and parameters, in the order of the launches. The list grows over the
    // whole test, so later taps are found at later positions.
    static std::vector<std::pair<std::u16string, std::u16string>> launches() { return test::launch_lines(); }

    // Icons are locals of the test bodies and the device is a member of the fixture, so the icons
    // are gone before the device is destroyed.
    device::Device phone {nullptr};
};

TEST_F(StateIconTest, each_kind_translates_its_label_hides_its_delete_mark_and_saves_its_record)
{
    struct Case {
        const char16_t* key;
        const char16_t* label;
        const char16_t* parameter;
    };
    // Operator finds its label under the string SPhone. The parameter is what the saved record
    // must hold: the link for the kinds that keep one, empty for the rest.
    const Case cases[] = {
        {u"battery", u"Power", u""},
        {u"memory", u"RAM", u""},
        {u"clock", u"Time", u""},
        {u"profile", u"Sound", u""},
        {u"operator", u"Network", u"\\Windows\\Start Menu\\Phone.lnk"},
        {u"bluetooth", u"BT", u"\\Windows\\Start Menu\\BT.lnk"},
        {u"phone", u"Calls", u""},
        {u"sms", u"Texts", u""},
        {u"email", u"Mail", u""},
        // The link's own name, untranslated.
        {u"tasks", u"Tasks", u"\\Windows\\Start Menu\\Tasks.lnk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.key));
        auto icon = make(c.key, c.parameter);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->removable());
        EXPECT_EQ(icon->label()->text(), c.label);
        EXPECT_FALSE(icon->delete_mark()->visible());
        icon->show_delete_mark(true);
        EXPECT_TRUE(icon->delete_mark()->visible());
        // A new sink for each kind, as the whole content is compared with one record.
        ByteSink sink;
        ASSERT_TRUE(icon->save(sink, 3));
        EXPECT_EQ(sink.data, record(3, c.key, c.parameter));
    }
    // A kind without a link ignores the one it is handed.
    ByteSink sink;
    ASSERT_TRUE(make(u"battery", u"\\x.lnk")->save(sink, 0));
    EXPECT_EQ(sink.data, record(0, u"battery", u""));
}

// The charge is turned into a share of the bar, so 37 becomes 0.37. The value 255 stands for an
// unknown charge and must give 1.0, not 2.55.
TEST_F(StateIconTest, the_battery_bar_follows_the_charge_and_fills_when_it_is_unknown)
{
    auto icon = make(u"battery");
    auto* bar = child<gui::ProgressElement>(*icon, u"power_progress");
    struct Case {
        const char* percent;
        double value;
    };
    for (const Case c : {Case {"100", 1.0}, Case {"37", 0.37}, Case {"0", 0.0}, Case {"255", 1.0}}) {
        ASSERT_TRUE(platform::set_host_setting("battery_percent", c.percent));
        refresh();
        EXPECT_DOUBLE_EQ(bar->value(), c.value) << c.percent;
    }
}

// The case with 1 free of 1000 tells cutting from rounding: the load is 99.9 per cent, and
// rounding would show 100% while memory is still left.
TEST_F(StateIconTest, the_memory_load_is_shown_in_whole_per_cent_cut_toward_zero)
{
    auto icon = make(u"memory");
    struct Case {
        const char* free_kb;
        const char16_t* shown;
    };
    ASSERT_TRUE(platform::set_host_setting("memory_total_kb", "1000"));
    for (const Case c :
        {Case {"1", u"99%"}, Case {"500", u"50%"}, Case {"1000", u"0%"}, Case {"0", u"100%"}}) {
        ASSERT_TRUE(platform::set_host_setting("memory_free_kb", c.free_kb));
        refresh();
        EXPECT_EQ(child<gui::TextElement>(*icon, u"phys")->text(), c.shown) << c.free_kb;
    }
}

TEST_F(StateIconTest, without_an_operator_the_name_is_no_service_and_the_bar_stays_empty)
{
    // The signal strength is set before the icon is made, so the empty bar below is due to the
    // missing operator name and not to a missing signal. Once the name is there, the same 87 gives
    // 0.87.
    foundation::reg_write_dword(platform::machine_phone_key, platform::signal_strength_value, 87);
    auto icon = make(u"operator");
    auto* name = child<gui::TextElement>(*icon, u"name");
    auto* bar = child<gui::ProgressElement>(*icon, u"strength_progress");
    // Read without a refresh: the icon has to take its state when it is created.
    EXPECT_EQ(name->text(), u"No network");
    EXPECT_EQ(bar->value(), 0.0);

    foundation::reg_write_string(platform::machine_phone_key, platform::operator_name_value, u"Hemlo Net");
    refresh();
    EXPECT_EQ(name->text(), u"Hemlo Net");
    EXPECT_DOUBLE_EQ(bar->value(), 0.87);
}

// The numbers are node positions in the skin. Bluetooth runs opposite to its mode, with mode 0
// showing node 1 and mode 1 showing node 0; ring, vibrate and silent show 0, 1 and 2.
TEST_F(StateIconTest, the_bluetooth_and_profile_indicators_change_only_on_a_refresh)
{
    auto bluetooth = make(u"bluetooth");
    auto profile = make(u"profile");
    auto* radio = child<gui::MultiNodeElement>(*bluetooth, u"indicator");
    auto* sound = child<gui::MultiNodeElement>(*profile, u"indicator");
    ASSERT_TRUE(platform::set_bluetooth_mode(0));
    phone.set_sound_mode(device::SoundMode::ring);
    refresh();
    EXPECT_EQ(radio->current(), 1u);
    EXPECT_EQ(sound->current(), 0u);

    ASSERT_TRUE(platform::set_bluetooth_mode(1));
    phone.set_sound_mode(device::SoundMode::vibrate);
    // A notification without the refresh flag changes nothing.
    device::Notification other;
    other.flags[0] = 1;
    phone.post(other);
    EXPECT_EQ(radio->current(), 1u);
    EXPECT_EQ(sound->current(), 0u);

    refresh();
    EXPECT_EQ(radio->current(), 0u);
    EXPECT_EQ(sound->current(), 1u);
    phone.set_sound_mode(device::SoundMode::silent);
    refresh();
    EXPECT_EQ(sound->current(), 2u);
}

// Only the minutes are looked for, so the test does not depend on how the hour is written. The
// times are frozen, and the new one must stay unseen until the refresh.
TEST_F(StateIconTest, the_clock_shows_the_time_at_each_refresh)
{
    ASSERT_TRUE(platform::set_host_setting("time_frozen", "2026-03-05 09:41:07"));
    auto icon = make(u"clock");
    auto* time = child<gui::TextElement>(*icon, u"time");
    const std::u16string first = time->text();
    EXPECT_NE(first.find(u"41"), std::u16string::npos) << platform::utf16_to_utf8(first);
    ASSERT_TRUE(platform::set_host_setting("time_frozen", "2026-03-05 10:17:07"));
    EXPECT_EQ(time->text(), first);
    refresh();
    EXPECT_NE(time->text().find(u"17"), std::u16string::npos) << platform::utf16_to_utf8(time->text());
}

// Each kind goes from no count to 3, back to 0 and then to 12. The badge must lag behind the
// registry until a refresh, and hide again at zero rather than show "0".
TEST_F(StateIconTest, a_count_shows_its_badge_exactly_while_it_is_not_zero)
{
    struct Case {
        const char16_t* key;
        const char16_t* registry_key;
        const char16_t* value;
    };
    const Case cases[] = {
        {u"phone", platform::user_phone_key, platform::missed_calls_value},
        {u"sms", platform::unread_sms_key, platform::unread_count_value},
        {u"email", platform::unread_email_key, platform::unread_count_value},
        {u"tasks", platform::tasks_key, platform::active_tasks_value},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.key));
        auto icon = make(c.key);
        auto* counted = dynamic_cast<home::CountIcon*>(icon.get());
        ASSERT_NE(counted, nullptr);
        EXPECT_FALSE(counted->indicator()->visible());
        foundation::reg_write_dword(c.registry_key, c.value, 3);
        EXPECT_FALSE(counted->indicator()->visible());
        refresh();
        EXPECT_TRUE(counted->indicator()->visible());
        EXPECT_EQ(counted->count_text()->text(), u"3");
        foundation::reg_write_dword(c.registry_key, c.value, 0);
        refresh();
        EXPECT_FALSE(counted->indicator()->visible());
        // Two digits after a zero show that the badge's text is renewed and not kept from the
        // earlier 3.
        foundation::reg_write_dword(c.registry_key, c.value, 12);
        refresh();
        EXPECT_EQ(counted->count_text()->text(), u"12");
        // Clear it again for the next kind, which may share the key.
        foundation::reg_write_dword(c.registry_key, c.value, 0);
    }
}

// The home form refreshes every 5 seconds: an unchanged state must not repaint the icons.
TEST_F(StateIconTest, a_refresh_with_nothing_changed_leaves_every_icon_clean)
{
    // A count and an operator name make the badge and the signal bar part of what is drawn. The
    // clock is frozen because a minute that turned between the refreshes would rightly repaint it.
    foundation::reg_write_dword(platform::unread_sms_key, platform::unread_count_value, 4);
    foundation::reg_write_string(platform::machine_phone_key, platform::operator_name_value, u"Hemlo Net");
    ASSERT_TRUE(platform::set_host_setting("battery_percent", "60"));
    ASSERT_TRUE(platform::set_host_setting("time_frozen", "2026-03-05 09:41:07"));
    std::vector<std::unique_ptr<StateIcon>> icons;
    for (const char16_t* key : {u"battery", u"memory", u"operator", u"clock", u"bluetooth", u"profile",
             u"phone", u"sms", u"email", u"tasks"})
        icons.push_back(make(key));
    // All icons are painted over each other on one small surface. The picture does not matter
    // here; rendering is needed because it clears the marks of what it paints.
    gui::RenderSurface surface({60, 80});
    for (auto& icon : icons) {
        icon->place_x(0, 60);
        icon->place_y(0, 80);
        icon->layout_x();
        icon->layout_y();
        icon->render(surface, {0, 0});
    }
    // Hidden elements are never painted and stay marked; only what was drawn must stay clean.
    const auto drawn = [&] {
        // Collects the elements that need neither painting nor layout. The tree is walked in the
        // same order each time, so two lists are equal only if the same elements are clean.
        std::vector<const gui::Element*> clean;
        for (auto& icon : icons) {
            std::vector<const gui::Element*> pending {icon.get()};
            while (!pending.empty()) {
                const gui::Element* element = pending.back();
                pending.pop_back();
                if (!element->dirty() && !element->layout_pending())
                    clean.push_back(element);
                for (std::size_t i = 0; i < element->child_count(); ++i)
                    pending.push_back(element->child(i));
            }
        }
        return clean;
    };
    const auto before = drawn();
    // Guards against an empty comparison: with ten icons, more than ten elements must be clean, or
    // equal lists would say little.
    ASSERT_GT(before.size(), icons.size());
    refresh();
    refresh();
    EXPECT_EQ(drawn(), before);
}

// The first tap comes with no missed calls and starts cprog.exe without parameters. The second,
// with two missed, starts the program found through its InstallDir value and passes "recents". No
// refresh comes between writing the count and tapping, so the tap has to go by the count as it
// then stands.
TEST_F(StateIconTest, the_phone_icon_opens_the_call_history_only_while_calls_are_missed)
{
    write_standin("Windows/cprog.exe");
    write_standin("Program Files/Pimlet/Pimlet.exe");
    foundation::reg_write_string(
        u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Hemlo Pimlet", u"InstallDir", u"\\Program Files\\Pimlet");
    auto icon = make(u"phone");
    click(*icon);
    foundation::reg_write_dword(platform::user_phone_key, platform::missed_calls_value, 2);
    click(*icon);
    const auto lines = launches();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(std::u16string(u"\\Windows\\cprog.exe"), std::u16string()));
    EXPECT_EQ(lines[1],
        std::make_pair(std::u16string(u"\\Program Files\\Pimlet\\Pimlet.exe"), std::u16string(u"recents")));
}

// Without the other message program, sms opens Tmail.exe on its SMS service and email opens it
// plainly.
TEST_F(StateIconTest, the_message_icons_open_their_programs)
{
    write_standin("Windows/Tmail.exe");
    auto sms = make(u"sms");
    auto email = make(u"email");
    click(*sms);
    click(*email);
    write_standin("Program Files/Parlo/Parlo.exe");
    foundation::reg_write_string(
        u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Hemlo Parlo", u"InstallDir", u"\\Program Files\\Parlo");
    // The same icon is tapped again after the program was installed, so the choice must be made at
    // each tap and not once at creation.
    click(*sms);
    const auto lines = launches();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
        std::make_pair(std::u16string(u"\\Windows\\Tmail.exe"), std::u16string(u"-service \"SMS\"")));
    EXPECT_EQ(lines[1], std::make_pair(std::u16string(u"\\Windows\\Tmail.exe"), std::u16string()));
    EXPECT_EQ(
        lines[2], std::make_pair(std::u16string(u"\\Program Files\\Parlo\\Parlo.exe"), std::u16string()));
}

// The link may name a program directly, as here. The path is started and the Outlook path goes
// along as its parameter.
TEST_F(StateIconTest, the_tasks_icon_opens_its_link_with_the_outlook_path)
{
    write_standin("Windows/Tasks.exe");
    auto icon = make(u"tasks", u"\\Windows\\Tasks.exe");
    click(*icon);
    const auto lines = launches();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, u"\\Windows\\Tasks.exe");
    EXPECT_EQ(lines[0].second, u"\\windows\\poutlook.exe");
}

TEST_F(StateIconTest, a_status_icon_opens_the_settings_applet_associated_with_its_kind)
{
    write_standin("Windows/ctlpnl.exe");
    const std::pair<const char16_t*, const char16_t*> associated[] {{u"battery", u"cplmain.cpl,3"},
        {u"clock", u"cplmain.cpl,16"}, {u"operator", u"cplmain.cpl,20"}, {u"bluetooth", u"cplmain.cpl,23"}};
    // The associations have to be in the registry before load_element_applets reads them, and
    // loaded before the first tap.
    for (const auto& [kind, applet] : associated)
        foundation::reg_write_string(device::element_applets_key, kind, applet);
    ASSERT_TRUE(phone.load_element_applets());
    // Memory has no applet: its tap starts nothing. The profile icon asks for its menu instead.
    for (const char16_t* kind : {u"battery", u"memory", u"clock", u"operator", u"bluetooth", u"profile"})
        click(*make(kind));
    const std::u16string control_panel = u"\\Windows\\ctlpnl.exe";
    EXPECT_EQ(launches(),
        (std::vector<std::pair<std::u16string, std::u16string>> {{control_panel, u"cplmain.cpl,3"},
            {control_panel, u"cplmain.cpl,16"}, {control_panel, u"cplmain.cpl,20"},
            {control_panel, u"cplmain.cpl,23"}}));
}

TEST_F(StateIconTest, the_profile_icon_asks_for_the_profile_menu_without_a_point)
{
    // Must exist before the tap, or the notification would be missed.
    Heard heard;
    auto icon = make(u"profile");
    // A position other than zero makes the checks on x and y tell something: if the icon sent its
    // place along, they would not be 0.
    icon->position_x = 60;
    click(*icon);
    ASSERT_EQ(heard.seen.size(), 1u);
    EXPECT_EQ(heard.seen[0].flags[15], 1);
    EXPECT_EQ(heard.seen[0].flags[5], 0);
    EXPECT_EQ(heard.seen[0].x, 0);
    EXPECT_EQ(heard.seen[0].y, 0);
}

// The tool runs as a separate process on the same root, with arguments such as --root, the root's
// path, state, sms and 5. Its change must reach this process through the stored state alone, and
// still wait for a refresh.
TEST_F(StateIconTest, a_change_made_with_the_device_tool_shows_at_the_next_refresh)
{
    auto sms = make(u"sms");
    auto battery = make(u"battery");
    auto* counted = dynamic_cast<home::CountIcon*>(sms.get());
    for (const std::vector<std::string>& words : {std::vector<std::string> {"sms", "5"}, {"battery", "42"}}) {
        std::vector<std::string> arguments {"--root", device_root.path().string(), "state"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const auto result = test_support::run_child(CORVANE_DEVICE_TOOL_PATH, arguments);
        ASSERT_EQ(result.exit_code, 0) << result.output;
    }
    EXPECT_FALSE(counted->indicator()->visible());
    refresh();
    EXPECT_TRUE(counted->indicator()->visible());
    EXPECT_EQ(counted->count_text()->text(), u"5");
    EXPECT_DOUBLE_EQ(child<gui::ProgressElement>(*battery, u"power_progress")->value(), 0.42);
}

TEST_F(StateIconTest, a_skin_without_the_node_or_a_child_makes_no_icon)
{
    gui::PropertiesImpl broken(test::install_skin(device_root, "home_broken"), 96);
    ASSERT_TRUE(broken.has_skin());
    EXPECT_THROW(create_icon(u"phone", broken, home::Label::shown), pelkor::NodeNotFound);
    EXPECT_THROW(create_icon(u"clock", broken, home::Label::shown), pelkor::NodeNotFoundInSkin);
}

} // namespace

// Weekdays count from Monday as 0: 5 March 2026 is a Thursday and gives 3, 8 November 2026 is a
// Sunday and gives 6. The date also goes into the parameters as year, month and day without
// separators.
TEST_F(StateIconTest, the_calendar_shows_the_day_and_opens_the_calendar_on_it_when_nothing_is_coming)
{
    write_standin("Windows/poutlook.exe");
    struct Case {
        const char* now;
        // The language has no weekday names here, so the key shows.
        const char16_t* weekday;
        const char16_t* parameters;
    };
    const Case cases[] = {
        {"2026-03-05 09:41:07", u"DAY_OF_WEEK_3", u"calendar -va -d20260305"},
        {"2026-11-08 23:59:00", u"DAY_OF_WEEK_6", u"calendar -va -d20261108"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::set_host_setting("time_frozen", c.now));
        // Made after the clock is set, so the new icon shows the case's day without a refresh.
        auto icon = make(u"calendar", u"\\Windows\\Start Menu\\Programs\\Calendar.lnk");
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->label()->text(), u"Calendar");
        EXPECT_EQ(child<gui::TextElement>(*icon, u"dayofweek")->text(), c.weekday);
        EXPECT_FALSE(child<gui::Element>(*icon, u"indicator")->visible());
        click(*icon);
        ASSERT_FALSE(launches().empty());
        // Launches add up over both cases, so only the last one belongs to this tap.
        EXPECT_EQ(launches().back(),
            std::make_pair(std::u16string(u"\\Windows\\poutlook.exe"), std::u16string(c.parameters)));
    }
}
