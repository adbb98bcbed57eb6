// The command words, the lock and the forms of the real program, driven from outside.

#include "corvane_process_fixture.h"
#include "foundation/registry.h"
#include "platform/host_settings.h"
#include "platform/process/launch_journal.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::CorvaneProcess;

TEST_F(CorvaneProcess, a_word_other_than_a_start_word_shows_the_message_box_and_ends_with_0)
{
    for (const std::vector<std::string>& arguments :
        {std::vector<std::string> {"Run"}, std::vector<std::string> {"run "}, std::vector<std::string> {}}) {
        start(arguments);
        ASSERT_TRUE(test_support::eventually([&] {
            return tool({"dialogs"}).output.find("Please run links") != std::string::npos;
        })) << tool({"dialogs"}).output;
        EXPECT_EQ(tool({"dismiss"}).exit_code, 0);
        EXPECT_EQ(wait_for_exit(), 0);
    }
}

TEST_F(CorvaneProcess, lock_handed_over_shows_the_lock_and_a_full_slide_sends_one_17)
{
    start({"run"});
    ASSERT_TRUE(test_support::eventually([&] { return home_screen_up(); }));
    screenshot("home_page_240");
    EXPECT_TRUE(fs::exists(device_root.host("Program Files/Corvane/pages.db")));

    EXPECT_EQ(hand_over("lock"), 0);
    EXPECT_EQ(codes_within(1500ms), std::vector<int> {foundation::MESSAGE_RUNLOCKDONE});
    screenshot("lock_screen_240");

    // Half way along the track the knob springs back and nothing is sent.
    EXPECT_EQ(tool({"stroke", "39", "270", "120", "270", "10"}).exit_code, 0);
    EXPECT_TRUE(codes_within(800ms).empty());

    EXPECT_EQ(tool({"stroke", "39", "270", "236", "270", "24"}).exit_code, 0);
    EXPECT_EQ(codes_within(1500ms), std::vector<int> {foundation::MESSAGE_RUNLOCKEXIT});

    // The plus icon opens the menu, whose Exit ends the program.
    EXPECT_EQ(tool({"tap", "30", "30"}).exit_code, 0);
    std::this_thread::sleep_for(800ms);
    screenshot("plus_menu_240");
    // The panel may still be rising: Exit is tapped again until the program ends. A tap that
    // comes early lands on an empty cell of the grid.
    int exit_code = -1;
    for (int tries = 0; tries < 10 && exit_code < 0; ++tries) {
        EXPECT_EQ(tool({"tap", "196", "117"}).exit_code, 0);
        exit_code = wait_for_exit(1s);
    }
    EXPECT_EQ(exit_code, 0);
}

// The clock stands at Wednesday, 30 December 2026, ten in the morning: lunch is today's, the
// show over the next midnight is the only entry of the two days after.
TEST_F(CorvaneProcess, the_calendar_icon_opens_the_agenda_whose_rows_start_the_calendar_on_their_day)
{
    ASSERT_TRUE(platform::set_host_setting("time_frozen", "2026-12-30 10:00:00"));
    pim({"appointment", "add", "--subject", "Lunch", "--start", "2026-12-30 12:00", "--end",
        "2026-12-30 13:30"});
    pim({"appointment", "add", "--subject", "Late show", "--start", "2026-12-31 22:00", "--end",
        "2027-01-01 01:00"});
    install_standin("Windows/poutlook.exe");
    write_pages(
        {{u"plus", u""}, {u"calendar", u"\\Windows\\Start Menu\\Programs\\Calendar.lnk"}, {u"task", u""}});
    start({"run"});
    ASSERT_TRUE(test_support::eventually([&] { return home_screen_up(); }));
    // A tap before the first frame finds no icon in place.
    screenshot("calendar_icon_240");

    // Rows: the today header, lunch, the tomorrow and day-after headers, then the show.
    EXPECT_EQ(tool({"tap", "90", "30"}).exit_code, 0);
    wait_until_still();
    screenshot("agenda_240");
    platform::LaunchRecord launch = launch_on_tap(120, 176);
    EXPECT_EQ(launch.program, u"\\Windows\\poutlook.exe");
    EXPECT_EQ(launch.parameters, u"calendar -va -d20261231");

    // The agenda closed with the launch; its calendar button opens today.
    EXPECT_EQ(tool({"tap", "90", "30"}).exit_code, 0);
    wait_until_still();
    launch = launch_on_tap(211, 39);
    EXPECT_EQ(launch.program, u"\\Windows\\poutlook.exe");
    EXPECT_EQ(launch.parameters, u"calendar -va -d20261230");
}

TEST_F(CorvaneProcess, the_menu_s_help_button_opens_the_help_document_in_the_viewer_of_its_association)
{
    install_standin("Windows/iexplore.exe");
    ASSERT_TRUE(platform::set_host_setting("association.html", "\\Windows\\iexplore.exe"));
    start({"run"});
    ASSERT_TRUE(test_support::eventually([&] { return home_screen_up(); }));
    screenshot("help_home_240");
    EXPECT_EQ(tool({"tap", "30", "30"}).exit_code, 0);
    wait_until_still();
    const platform::LaunchRecord launch = launch_on_tap(38, 117);
    EXPECT_EQ(launch.program, u"\\Windows\\iexplore.exe");
    EXPECT_EQ(launch.parameters, u"\\Program Files\\Corvane\\help.html");
}

// Ann sorts first; a confirmed choice puts her icon after plus and task, and her card's first
// field is her mobile number.
TEST_F(CorvaneProcess, a_contact_chosen_in_the_list_opens_its_card_whose_action_calls_the_number)
{
    pim({"contact", "add", "--first", "Bo", "--last", "Nilsson"});
    pim({"contact", "add", "--first", "Ann", "--last", "Berg", "--mobile", "+46 70 123 45 67"});
    write_pages({{u"plus", u""}, {u"task", u""}});
    start({"run"});
    ASSERT_TRUE(test_support::eventually([&] { return home_screen_up(); }));
    screenshot("contacts_home_240");

    EXPECT_EQ(tool({"tap", "30", "30"}).exit_code, 0);
    wait_until_still();
    EXPECT_EQ(tool({"tap", "120", "183"}).exit_code, 0);
    wait_until_still();
    screenshot("contacts_list_240");
    EXPECT_EQ(tool({"tap", "100", "49"}).exit_code, 0);
    wait_until_still();
    EXPECT_EQ(tool({"tap", "224", "14"}).exit_code, 0);
    const fs::path pages = device_root.host("Program Files/Corvane/pages.db");
    const auto holds_contact = [&] {
        std::ifstream in(pages, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return bytes.find(std::string("c\0o\0n\0t\0a\0c\0t\0", 14)) != std::string::npos;
    };
    ASSERT_TRUE(test_support::eventually(holds_contact));

    wait_until_still();
    EXPECT_EQ(tool({"tap", "150", "30"}).exit_code, 0);
    wait_until_still();
    screenshot("contact_card_240");
    const platform::LaunchRecord call = launch_on_tap(207, 149);
    EXPECT_EQ(call.program, u"PhoneMakeCall");
    EXPECT_EQ(call.parameters, u"+46 70 123 45 67");
}

// A second start used to empty the running program's log as it opened its own: the running
// one went on at its old offset behind a run of NUL bytes, its earlier lines gone.
TEST_F(CorvaneProcess, the_log_of_the_running_program_stays_whole_across_twenty_hand_overs)
{
    foundation::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1);
    start({"run"});
    ASSERT_TRUE(home_logged("WinMain 4"));
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(hand_over("run"), 0);
    ASSERT_TRUE(home_logged("on_other_instance_started1:run", 20));

    std::ifstream in(device_root.host("Temp/Corvane.exe.txt"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::size_t nul_units = 0;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        nul_units += bytes[i] == 0 && bytes[i + 1] == 0;
    EXPECT_EQ(nul_units, 0u);
    // The running program's own lines from its start on, each once: the second starts' logs
    // are refused, not mixed in.
    EXPECT_EQ(home_log().find("WinMain 0"), home_log().find_first_not_of("0123456789"));
    EXPECT_EQ(times_logged("WinMain 0"), 1u);
    EXPECT_EQ(times_logged("WinMain 4"), 1u);
    EXPECT_EQ(times_logged("on_other_instance_started1:run"), 20u);
}

} // namespace
