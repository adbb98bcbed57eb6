/*
 * Runs the device tool as a second process on the test's root and checks its exit code, its output
 * and what reaches the program. The test process plays that program: it owns the window and, where
 * a command needs a screen, creates a headless display and presents a frame before the tool
 * starts. Input from the tool arrives as window messages, which are drained and compared once the
 * tool has ended. Exit code 2 stands for a command that is wrong in itself, and 1 for a proper one
 * that could not be carried out.
 */
#include "platform/display/display_kit.h"
#include "platform/display/png_file.h"
#include "platform/display/screen_geometry.h"
#include "platform/display/virtual_keys.h"
#include "platform/host_settings.h"
#include "platform/ui/ui_test_support.h"
#include "support/child_process.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using namespace platform;

namespace {

// Found from the test binary's real path, going up from its file to its folder and then to the
// folder above: a test at build/tests/x leads to build/tools/corvane-device/corvane-device.
std::filesystem::path tool()
{
    auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build / "tools" / "corvane-device" / "corvane-device";
}

// The test's own window is the headless program whose screen the tool drives.
class DeviceToolScreen : public UiTest {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps gtest from running the test body, so no test meets a null
        // window.
        if (!std::filesystem::exists(tool()))
            GTEST_SKIP() << "the device tool is not built beside the tests";
        // Set before the window and any display exist, so that each display the tests create in
        // this process is a headless one.
        setenv("CORVANE_DISPLAY", "headless", 1);
        UiTest::SetUp();
        window = make_window(u"main", WS_VISIBLE);
    }

    // The root goes ahead of the command, so the tool works on the same root as the window of this
    // test. The call returns the exit code, so the tool has ended and whatever it sent is ready to
    // be drained.
    test_support::ChildResult run_tool(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--root", root.string()});
        return test_support::run_child(tool(), args);
    }

    // Takes only what is already queued, without waiting. Dispatching hands the messages to the
    // window, which records them in seen; the numbers are then returned in order of arrival.
    std::vector<UINT> input_messages()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        std::vector<UINT> input;
        // Activation comes from the window being shown or brought forward and not from the tool's
        // input, so it would upset the expected lists.
        for (const auto& s : seen)
            if (s.message != WM_ACTIVATE)
                input.push_back(s.message);
        // Emptied so that the next call reports only what came after this one.
        seen.clear();
        return input;
    }

    HWND window = nullptr;
};

} // namespace

TEST_F(DeviceToolScreen, screenshot_is_the_presented_frame_as_png)
{
    DisplayParameters parameters;
    auto display = Display::Create(window, parameters);
    ASSERT_TRUE(display);
    Surface& buffer = display->back_buffer();
    // Rows 0 to 159 get one value and rows 160 to 319 the other, so a picture that is upside down
    // or shifted by rows shows up at the corners.
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x)
            buffer.row(y)[x] = y < buffer.height() / 2 ? 0xF800 : 0x001F;
    // One odd pixel at x 5, y 7. Read back as at(5, 7), it would be missed if the two axes were
    // swapped on the way.
    buffer.row(7)[5] = 0x07E0;
    ASSERT_TRUE(display->present());

    auto file = root / "shot.png";
    auto shot = run_tool({"screenshot", file.string()});
    ASSERT_EQ(shot.exit_code, 0) << shot.output;
    // The whole output is compared, so any extra line or warning fails the test.
    EXPECT_EQ(shot.output, "240x320 " + file.string() + "\n");
    std::ifstream in(file, std::ios::binary);
    Frame frame = decode_png(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(frame.width, 240);
    ASSERT_EQ(frame.height, 320);
    EXPECT_EQ(frame.at(5, 7), 0x07E0);
    EXPECT_EQ(frame.at(0, 0), 0xF800);
    // The last pixel of the last row shows that the picture is not cut short.
    EXPECT_EQ(frame.at(239, 319), 0x001F);
}

// The screenshot used to be written through whatever its name was, a FIFO or a device too.
TEST_F(DeviceToolScreen, a_screenshot_onto_a_fifo_or_a_folder_is_refused_and_through_a_link_lands_on_its_file)
{
    DisplayParameters parameters;
    auto display = Display::Create(window, parameters);
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->present());
    // Opening a FIFO for writing normally waits for a reader, and there is none here, so the tool
    // has to look at the kind of file first.
    ASSERT_EQ(mkfifo((root / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(root / "folder.png");
    for (const char* name : {"fifo.png", "folder.png"}) {
        auto shot = run_tool({"screenshot", (root / name).string()});
        // 1 and not 2: the name ends in .png as it should, and only what stands there is
        // unsuitable.
        EXPECT_EQ(shot.exit_code, 1) << name;
        EXPECT_NE(shot.output.find(std::string("corvane-device: ") + (root / name).string() + ": is a"),
            std::string::npos)
            << shot.output;
    }
    // The link is made before its folder and its target never exists beforehand, so the tool must
    // create the file the link points to.
    std::filesystem::create_symlink(root / "shots" / "one.png", root / "link.png");
    std::filesystem::create_directory(root / "shots");
    auto shot = run_tool({"screenshot", (root / "link.png").string()});
    EXPECT_EQ(shot.exit_code, 0) << shot.output;
    // The link must still be one: writing a new file and renaming it over the given name would
    // have replaced it.
    EXPECT_TRUE(std::filesystem::is_symlink(root / "link.png"));
    std::ifstream in(root / "shots" / "one.png", std::ios::binary);
    EXPECT_EQ(decode_png(std::string(std::istreambuf_iterator<char>(in), {})).width, 240);
}

TEST_F(DeviceToolScreen, taps_strokes_and_keys_reach_the_program_window)
{
    DisplayParameters parameters;
    auto display = Display::Create(window, parameters);
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->present());
    EXPECT_EQ(run_tool({"tap", "30", "40"}).exit_code, 0);
    EXPECT_EQ(input_messages(), (std::vector<UINT> {WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // The older form of the command: after two points, a lone fifth number is the count of steps,
    // so 3 gives three moves between press and release.
    EXPECT_EQ(run_tool({"stroke", "10", "200", "10", "20", "3"}).exit_code, 0);
    EXPECT_EQ(input_messages(),
        (std::vector<UINT> {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONUP}));
    EXPECT_EQ(run_tool({"key", "Enter"}).exit_code, 0);
    // input_messages does not call TranslateMessage, so WM_CHAR has to come with the key itself,
    // between its down and its up.
    EXPECT_EQ(input_messages(), (std::vector<UINT> {WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    // Listing succeeds with no dialog open, whereas dismiss fails with exit code 1 in that state.
    EXPECT_EQ(run_tool({"dialogs"}).exit_code, 0);
}

TEST_F(DeviceToolScreen, timed_input_reaches_the_program_window_in_order)
{
    DisplayParameters parameters;
    auto display = Display::Create(window, parameters);
    ASSERT_TRUE(display);
    ASSERT_TRUE(display->present());
    // Press, move and release are three runs of the tool, so the program must see one continuous
    // press although each sender has already ended.
    EXPECT_EQ(run_tool({"press", "30", "40"}).exit_code, 0);
    EXPECT_EQ(run_tool({"move", "34", "40"}).exit_code, 0);
    EXPECT_EQ(run_tool({"release", "38", "40"}).exit_code, 0);
    // The release lies at 38 40, away from the last move, yet brings no move of its own.
    EXPECT_EQ(input_messages(), (std::vector<UINT> {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
    // Holding for 20 ms without moving gives the same two messages as a tap.
    EXPECT_EQ(run_tool({"hold", "30", "40", "20"}).exit_code, 0);
    EXPECT_EQ(input_messages(), (std::vector<UINT> {WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // Two legs of 16 pixels: two samples each.
    EXPECT_EQ(run_tool({"stroke", "10", "10", "10", "26", "26", "26", "--ms", "30"}).exit_code, 0);
    // Four moves for the two legs; the corner at 10 26 adds no release and no second press.
    EXPECT_EQ(input_messages(),
        (std::vector<UINT> {
            WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONUP}));
}

TEST_F(DeviceToolScreen, wrong_or_unserved_screen_commands_fail_with_their_usage)
{
    auto help = run_tool({"help"});
    EXPECT_NE(help.output.find("  screenshot FILE.png\n"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("  stroke X1 Y1 X2 Y2 [X3 Y3 ...] [--ms DURATION] | X1 Y1 X2 Y2 STEPS\n"),
        std::string::npos);
    EXPECT_NE(help.output.find("  hold X Y MS\n"), std::string::npos);
    // No display is created in this test, so a well-formed command gets as far as looking for a
    // program and ends with 1. Malformed ones end with 2: too few numbers, a negative duration,
    // half a point, or --ms with nothing or no number after it.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"tap", "1"}, 2, "usage: tap X Y"},
        {{"press", "1"}, 2, "usage: press X Y"},
        {{"hold", "1", "2"}, 2, "usage: hold X Y MS"},
        {{"hold", "1", "2", "-5"}, 2, "usage: hold X Y MS"},
        {{"stroke", "1", "2", "3"}, 2, "usage: stroke"},
        {{"stroke", "1", "2", "3", "4", "5", "6", "--ms"}, 2, "usage: stroke"},
        {{"stroke", "1", "2", "3", "4", "--ms", "x"}, 2, "usage: stroke"},
        {{"release", "1", "2"}, 1, "no running program shows the screen"},
        {{"key", "nonsense"}, 2, "unknown key"},
        {{"tap", "1", "2"}, 1, "no running program shows the screen"},
        {{"screenshot", (root / "none.png").string()}, 1, "no running program has presented a frame"},
        {{"dismiss"}, 1, "no dialog is open"},
    };
    for (const auto& c : cases) {
        auto result = run_tool(c.args);
        EXPECT_EQ(result.exit_code, c.code) << c.args[0];
        EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    }
    // The failed screenshot must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(root / "none.png"));
}

// Mended: points off the screen reached the program as presses no stylus can make, and a
// screenshot was written as PNG under any name.
TEST_F(DeviceToolScreen, points_off_the_screen_and_screenshots_not_named_png_are_refused)
{
    // The screen is 240x320 by default, so 239 and 319 are the last valid positions and 240 and
    // 320 the first beyond it.
    const std::string off = "is off the 240x320 screen: X is 0-239 and Y 0-319";
    // Each point of a stroke is judged, not just the first: 300 0 and 10 400 are both end points.
    // The 3 after the latter is a step count and no coordinate.
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"tap", "240", "10"}, "the point 240 10 " + off},
        {{"press", "-1", "0"}, "the point -1 0 " + off},
        {{"move", "0", "320"}, "the point 0 320 " + off},
        {{"release", "239", "-5"}, "the point 239 -5 " + off},
        {{"hold", "0", "400", "10"}, "the point 0 400 " + off},
        {{"stroke", "0", "0", "300", "0", "--ms", "10"}, "the point 300 0 " + off},
        {{"stroke", "0", "0", "10", "400", "3"}, "the point 10 400 " + off},
        {{"screenshot", (root / "shot.jpg").string()},
            "the screenshot is a PNG file: its name ends in .png, unlike " + (root / "shot.jpg").string()},
        {{"screenshot", (root / "png").string()},
            "the screenshot is a PNG file: its name ends in .png, unlike " + (root / "png").string()},
    };
    for (const auto& c : cases) {
        auto result = run_tool(c.args);
        // No program shows a screen here either, yet the code is 2 and not 1: points and file
        // names are checked before a program is looked for.
        EXPECT_EQ(result.exit_code, 2) << c.args[0];
        EXPECT_EQ(result.output, "corvane-device: " + c.says + "\n");
    }
    // The corners are on the screen, and a turned screen is wider than it is tall.
    EXPECT_EQ(
        run_tool({"tap", "239", "319"}).output, "corvane-device: no running program shows the screen\n");
    // Orientation 1 makes the screen 320x240, so x 319, off the upright screen, now passes the
    // check and the command fails only for want of a program.
    set_host_setting("screen_orientation", "1");
    EXPECT_EQ(run_tool({"tap", "319", "0"}).output, "corvane-device: no running program shows the screen\n");
    // The ending is accepted in capitals, so the complaint is about the missing frame and no
    // longer about the name.
    EXPECT_EQ(run_tool({"screenshot", (root / "SHOT.PNG").string()}).output,
        "corvane-device: no running program has presented a frame\n");
}

TEST_F(DeviceToolScreen, screen_is_chosen_in_the_host_settings_before_the_programs_start)
{
    auto chosen = run_tool({"screen", "480", "640", "192"});
    EXPECT_EQ(chosen.exit_code, 0) << chosen.output;
    EXPECT_EQ(chosen.output, "screen 480x640 at 192 dpi from the next start of the programs\n");
    // Read in the test process, which shows that the tool stored its choice in the root's settings
    // and not just in its own memory.
    EXPECT_EQ(host_setting("screen_width"), "480");
    EXPECT_EQ(host_setting("screen_height"), "640");
    EXPECT_EQ(host_setting("screen_dpi"), "192");
    DisplayParameters parameters;
    ASSERT_TRUE(Display::Create(window, parameters));
    // Create writes the size it settled on back into the parameters, here the width the tool had
    // stored.
    EXPECT_EQ(parameters.width, 480);
    EXPECT_EQ(run_tool({"screen"}).output, "480x640 at 192 dpi, orientation 0\n");

    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"480", "640"}, "screen needs WIDTH HEIGHT DPI (240 320 96, or 480 640 192), or nothing to show it"},
        {{"0", "640", "192"}, "the screen WIDTH is 1 to 4096, not 0"},
        {{"480", "4097", "192"}, "the screen HEIGHT is 1 to 4096, not 4097"},
        {{"480", "640", "1001"}, "the screen DPI is 1 to 1000, not 1001"},
        {{"480", "640", "19x"}, "the screen DPI is 1 to 1000, not 19x"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args {"screen"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = run_tool(args);
        EXPECT_EQ(result.exit_code, 2) << c.says;
        EXPECT_EQ(result.output, std::string("corvane-device: ") + c.says + "\n");
    }
    // A refused command changes nothing: 480 640 1001 has two good values, but the stored density
    // is still 192.
    EXPECT_EQ(host_setting("screen_dpi"), "192");
}

// The tool is another process: the setting change crosses to the program's window.
TEST_F(DeviceToolScreen, rotate_turns_the_screen_and_tells_the_program_windows)
{
    set_host_setting("screen_width", "480");
    set_host_setting("screen_height", "640");
    auto turned = run_tool({"rotate", "1"});
    ASSERT_EQ(turned.exit_code, 0) << turned.output;
    EXPECT_NE(turned.output.find("orientation 1: 640x480, "), std::string::npos) << turned.output;
    // Asked in this process, so the orientation written by the tool has to be read anew from the
    // settings.
    EXPECT_EQ(Display::orientation(), 1);
    DisplayParameters parameters;
    ASSERT_TRUE(Display::Create(window, parameters));
    EXPECT_EQ(parameters.width, 640);
    EXPECT_EQ(parameters.height, 480);
    MSG msg;
    // The queue is drained by hand because input_messages returns only message numbers and clears
    // seen, while the checks below need wParam and the window.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    auto change
        = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == WM_SETTINGCHANGE; });
    ASSERT_NE(change, seen.end());
    EXPECT_EQ(change->wParam, SETTINGCHANGE_RESET);
    EXPECT_EQ(change->hwnd, window);

    EXPECT_EQ(run_tool({"rotate", "2"}).exit_code, 0);
    // Orientation 2 is a half turn, so the width is back to the 480 of the upright screen.
    EXPECT_EQ(current_screen_geometry().width, 480);
    // 11 starts with a valid digit, so the whole argument has to be read, not just its first
    // character.
    for (const char* bad : {"4", "-1", "x", "11"})
        EXPECT_EQ(run_tool({"rotate", bad}).exit_code, 2) << bad;
    // The refused values must leave the last good orientation in place.
    EXPECT_EQ(Display::orientation(), 2);
}
