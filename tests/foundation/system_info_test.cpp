/*
 * Checks what the program learns from the system (screen, device description, language, installed
 * apps) and how it starts other programs. Each test first prepares the surroundings through host
 * settings, registry values or files on the temporary device root, then calls the foundation
 * function and compares its answer. Launches are checked through the launch journal and logging
 * through log_text. Preparation has to come before the call it is meant for, and a setting changed
 * halfway through a test must show in the next call.
 */
#include "foundation/device_info.h"
#include "foundation/display_metrics.h"
#include "foundation/installed_apps.h"
#include "foundation/language_table.h"
#include "foundation/launching.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "log_text.h"
#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/process/launch_journal.h"
#include "platform/process/standin_description.h"
#include "platform/ui/window.h"
#include "support/eventually.h"
#include "support/temp_device_root.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace foundation;
using namespace platform;

namespace {

using SystemInfoTest = test_support::DeviceRootTest;

TEST_F(SystemInfoTest, display_metrics_follow_the_host_screen)
{
    set_host_setting("screen_width", "480");
    set_host_setting("screen_height", "640");
    set_host_setting("screen_dpi", "192");
    DisplayMetrics portrait = get_display_metrics();
    EXPECT_EQ(portrait.width, 480);
    EXPECT_EQ(portrait.height, 640);
    EXPECT_EQ(portrait.dpi, 192);
    EXPECT_EQ(portrait.screen.right, 480);
    EXPECT_EQ(portrait.screen.bottom, 640);

    // Turning the screen swaps its sides: the host settings still say 480 by 640, but the width is
    // now reported as 640. The earlier result is a value of its own and stays as it was.
    set_host_setting("screen_orientation", "1");
    DisplayMetrics turned = get_display_metrics();
    EXPECT_EQ(turned.width, 640);
    EXPECT_EQ(turned.orientation, 1);
    EXPECT_FALSE(same_display_metrics(portrait, turned));
    turned.screen.right = 1; // the rectangle is not compared
    EXPECT_TRUE(same_display_metrics(turned, get_display_metrics()));
}

TEST_F(SystemInfoTest, display_metrics_ignore_screen_settings_no_phone_has)
{
    // Zero, far too large, negative and not an orientation: each is passed over for the default,
    // which gives 240 by 320 at 96 dpi, unturned.
    set_host_setting("screen_width", "0");
    set_host_setting("screen_height", "99999");
    set_host_setting("screen_dpi", "-3");
    set_host_setting("screen_orientation", "5");
    DisplayMetrics metrics = get_display_metrics();
    EXPECT_EQ(metrics.width, 240);
    EXPECT_EQ(metrics.height, 320);
    EXPECT_EQ(metrics.dpi, 96);
    EXPECT_EQ(metrics.orientation, 0);
}

TEST_F(SystemInfoTest, device_description_lists_cards_oem_and_platform_type)
{
    set_host_setting("os_build", "1700");
    set_host_setting("memory_total_kb", "65536");
    set_host_setting("memory_free_kb", "20480");
    set_host_setting("oem_name", "Test Phone");
    // Memory is set in KB and reported in MB: 65536 / 1024 = 64 and 20480 / 1024 = 20. OSname has
    // no value but keeps its key.
    EXPECT_EQ(device_info_query(),
        u"v=1&OSmajor=5&OSminor=2&OSbuild=1700&OSplatform=3&OSname="
        u"&RAMtotal=64&RAMfree=20&sx=240&sy=320&dpi=96&OEM=Test Phone&PFtype=PocketPC");

    // A card is given as its name, a colon and its size in bytes. The total is reported in whole
    // MB, rounded down: 2000000000 / 1048576 is 1907.3, so 1907. The free figure is left open by
    // the search below.
    set_host_setting("storage_cards", "Storage Card:2000000000");
    std::filesystem::create_directories(device_root.host("Storage Card"));
    std::u16string with_card = device_info_query();
    EXPECT_NE(with_card.find(u"&card0=\\Storage Card&card0total=1907&card0free="), std::u16string::npos);

    // When the platform type cannot be read, the whole PFtype pair is left out and the OEM name
    // ends the text.
    ScopedFailure no_type("SPI_GETPLATFORMTYPE");
    std::u16string without_type = device_info_query();
    EXPECT_TRUE(without_type.ends_with(u"&OEM=Test Phone"));
}

TEST_F(SystemInfoTest, language_names_come_from_the_table)
{
    struct Case {
        const char* id;
        const char16_t* name;
        const char16_t* code;
    };
    // A language may have a name but no code, as Latvian does; an id without a name must give two
    // empty strings.
    for (auto [id, name, code] : {Case {"0x0407", u"GERMAN", u"DE"}, Case {"0x0426", u"LATVIAN", u""},
             Case {"0x0409", u"ENGLISH", u"EN"}, Case {"0x0462", u"", u""}, Case {"0x0417", u"", u""}}) {
        set_host_setting("language_id", id);
        // Both start as "x", so that an unknown id is seen to clear them and not merely to leave
        // them alone.
        std::u16string got_name = u"x", got_code = u"x";
        get_system_language_name(got_name, &got_code);
        EXPECT_EQ(got_name, name) << id;
        EXPECT_EQ(got_code, code) << id;
    }
    int named = 0;
    const LanguageRow* table = build_language_table();
    // Rows without a name hold a null pointer, and each comparison adds 0 or 1. The count below
    // has to change with the number of named rows.
    for (int i = 0; i < language_rows; ++i)
        named += table[i].name != nullptr;
    EXPECT_EQ(named, 67);
}

// Fault mended: a missing InstallDir was taken for installed when the caller's path was set.
TEST_F(SystemInfoTest, app_is_installed_only_when_its_folder_is_registered_and_holds_the_program)
{
    // A failed lookup must leave the caller's path untouched, which an empty path could not show.
    std::u16string path = u"\\previous";
    EXPECT_FALSE(is_app_installed(u"Maker.Camera", u"camera.exe", path));
    EXPECT_EQ(path, u"\\previous");

    reg_write_string(
        u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Maker.Camera", u"InstallDir", u"\\Program Files\\Camera");
    // The folder is registered now, but the program is not in it yet.
    EXPECT_FALSE(is_app_installed(u"Maker.Camera", u"camera.exe", path));
    std::filesystem::create_directories(device_root.host("Program Files/Camera"));
    std::ofstream(device_root.host("Program Files/Camera/camera.exe")) << "x";
    EXPECT_TRUE(is_app_installed(u"Maker.Camera", u"camera.exe", path));
    EXPECT_EQ(path, u"\\Program Files\\Camera\\camera.exe");
}

TEST_F(SystemInfoTest, execute_file_logs_the_expanded_path_and_reports_failure)
{
    // Switches logging on for this user; the launch below fails for want of the program but is
    // logged all the same.
    reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1);
    EXPECT_FALSE(execute_file(u"%app_path%/x.exe", u"-a"));
    // The variable is expanded and the slash turned into a backslash before logging. The uneven
    // brackets are part of the expected line.
    EXPECT_EQ(log_text(device_root.path()), "execute_file(\\Program Files\\Corvane\\x.exe} {-a)\n");
}

TEST_F(SystemInfoTest, execute_file_and_open_url_start_their_program_with_the_parameters_as_one_argument)
{
    // Must be set before the first launch, which runs this binary in place of the program.
    setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    std::filesystem::create_directories(device_root.host("Windows"));
    std::ofstream(device_root.host("Windows/iexplore.exe"))
        << write_standin_description({u"Internet Explorer", u"IExplore", "", true});
    // The space, quotes, & and $(id) must arrive unchanged, which they would not if a shell read
    // the command line.
    EXPECT_TRUE(execute_file(u"\\Windows\\iexplore.exe", u"http://a.example/?q=1&r=2 'x'"));
    open_url(u"http://b.example/$(id)");
    auto journal = launch_journal();
    // Stops here on a wrong count, as the entries are indexed next.
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].parameters, u"http://a.example/?q=1&r=2 'x'");
    EXPECT_EQ(journal[1].program, u"\\Windows\\iexplore.exe");
    EXPECT_EQ(journal[1].parameters, u"http://b.example/$(id)");
    // Both stand-ins show their window; close them again.
    for (int i = 0; i < 2; ++i) {
        HWND window = nullptr;
        ASSERT_TRUE(
            test_support::eventually([&] { return (window = FindWindow(u"IExplore", nullptr)) != nullptr; }));
        PostMessage(window, WM_CLOSE, 0, 0);
        // Both windows share one class, so the first should be gone before the next search, or
        // that search could find it again.
        test_support::eventually([&] { return !IsWindow(window); });
    }
}

} // namespace
