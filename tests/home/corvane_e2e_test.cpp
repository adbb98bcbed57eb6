// The home screen as a user meets it: the real program on the demo device, driven by the
// device tool, judged by its pages file, its launches, its queue codes and its screen.

#include "corvane_process_fixture.h"
#include "foundation/registry.h"
#include "platform/host_settings.h"
#include "platform/process/launch_journal.h"
#include "platform/process/process.h"
#include "platform/utf16.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Record {
    int page = 0;
    std::string kind;
    std::string parameter;
    bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& record)
{
    return out << record.page << " " << record.kind << " \"" << record.parameter << "\"";
}

// The file's encoding, read here on its own so that a fault shared by the program's reader and
// writer still shows: little-endian integers, strings behind a length of one byte below 128.
class PagesBytes {
public:
    explicit PagesBytes(std::string bytes)
        : bytes(std::move(bytes))
    {
    }

    bool records(std::vector<Record>& out)
    {
        int count = 0;
        if (!int32(count))
            return false;
        for (int i = 0; i < count; ++i) {
            Record record;
            if (!int32(record.page) || !text(record.kind) || !text(record.parameter))
                return false;
            out.push_back(record);
        }
        return at == bytes.size();
    }

private:
    bool int32(int& value)
    {
        if (bytes.size() - at < 4)
            return false;
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        value = static_cast<int>(v);
        at += 4;
        return true;
    }

    bool text(std::string& value)
    {
        if (at >= bytes.size() || static_cast<std::uint8_t>(bytes[at]) >= 128)
            return false;
        const std::size_t units = static_cast<std::uint8_t>(bytes[at++]);
        if (bytes.size() - at < units * 2)
            return false;
        std::u16string wide;
        for (std::size_t i = 0; i < units; ++i, at += 2)
            wide += static_cast<char16_t>(
                static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8);
        value = platform::utf16_to_utf8(wide);
        return true;
    }

    std::string bytes;
    std::size_t at = 0;
};

std::string encode_pages(const std::vector<Record>& records)
{
    std::string out;
    const auto int32 = [&](int value) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i) & 0xFF);
    };
    const auto text = [&](const std::string& value) {
        out += static_cast<char>(value.size());
        for (const char c : value)
            out += std::string {c, '\0'};
    };
    int32(static_cast<int>(records.size()));
    for (const Record& record : records) {
        int32(record.page);
        text(record.kind);
        text(record.parameter);
    }
    return out;
}

// A cell of the home grid on the first page: 4 columns of 60 by 80 design units.
struct Cell {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

Cell cell(int index, int scale = 1)
{
    return {index % 4 * 60 * scale, index / 4 * 80 * scale, 60 * scale, 80 * scale};
}

bool same_in(const platform::Frame& a, const platform::Frame& b, const Cell& area)
{
    if (a.empty() || b.empty() || a.width != b.width || a.height != b.height)
        return false;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

// How far apart two RGB565 colours are, in 8-bit steps over the three channels.
int colour_distance(std::uint16_t a, std::uint16_t b)
{
    const auto channel
        = [](std::uint16_t c, int shift, int bits) { return (c >> shift & ((1 << bits) - 1)) << (8 - bits); };
    return std::abs(channel(a, 11, 5) - channel(b, 11, 5)) + std::abs(channel(a, 5, 6) - channel(b, 5, 6))
        + std::abs(channel(a, 0, 5) - channel(b, 0, 5));
}

// An icon stands in the cell: many of its pixels stand out from the wallpaper, a gentle
// gradient read at the right edge of the screen, which no icon reaches.
bool shows_icon(const platform::Frame& frame, int index)
{
    if (frame.empty())
        return false;
    const Cell area = cell(index);
    int differing = 0;
    for (int y = area.y; y < area.y + area.height - 12; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            differing += colour_distance(frame.at(x, y), frame.at(frame.width - 1, y)) > 40;
    return differing > 200;
}

std::string tap_x(int index, int scale = 1)
{
    return std::to_string((index % 4 * 60 + 30) * scale);
}

std::string tap_y(int index, int scale = 1)
{
    return std::to_string((index / 4 * 80 + 28) * scale);
}

// The rows of the plus menu below its row of buttons, 22 design units apart.
int plus_menu_item(const std::string& text, int scale = 1)
{
    static const std::vector<std::string> rows {
        "Applications", "Settings", "Contacts", "Files", "Lock screen", "Language"};
    const auto row = std::find(rows.begin(), rows.end(), text) - rows.begin();
    return static_cast<int>(141 + 22 * row) * scale;
}

class CorvaneE2e : public test_support::CorvaneProcess {
protected:
    explicit CorvaneE2e(test_support::RootContents contents = test_support::RootContents::demo)
        : CorvaneProcess(contents)
    {
    }

    void SetUp() override
    {
        CorvaneProcess::SetUp();
        // A still screen: the clock and the memory gauge would otherwise change between frames.
        ASSERT_TRUE(platform::set_host_setting("time_frozen", "2024-03-05 09:41:00"));
        ASSERT_EQ(tool({"state", "memory", "131072", "65536"}).exit_code, 0);
        ASSERT_EQ(tool({"state", "battery", "80", "battery"}).exit_code, 0);
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "home log (end):\n" << tail(home_log(), 3000) << "\n";
        CorvaneProcess::TearDown();
    }

    static std::string tail(const std::string& text, std::size_t bytes)
    {
        return text.size() > bytes ? text.substr(text.size() - bytes) : text;
    }

    fs::path pages_path() const { return device_root.host("Program Files/Corvane/pages.db"); }

    // The records of pages.db; empty while it is missing or cannot be decoded whole.
    std::vector<Record> pages() const
    {
        std::ifstream in(pages_path(), std::ios::binary);
        PagesBytes bytes(std::string(std::istreambuf_iterator<char>(in), {}));
        std::vector<Record> records;
        return bytes.records(records) ? records : std::vector<Record> {};
    }

    void write_pages_file(const std::string& bytes) const
    {
        std::ofstream(pages_path(), std::ios::binary | std::ios::trunc) << bytes;
    }

    static void turn_log_on()
    {
        foundation::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1);
    }

    void tap(int index) const { ASSERT_EQ(tool({"tap", tap_x(index), tap_y(index)}).exit_code, 0); }

    std::vector<std::string> launches() const
    {
        std::vector<std::string> lines;
        for (const auto& record : platform::launch_journal())
            lines.push_back(
                platform::utf16_to_utf8(record.program) + "|" + platform::utf16_to_utf8(record.parameters));
        return lines;
    }

    // The first launch after the ones already in the journal, or an empty text.
    std::string next_launch(std::size_t before) const
    {
        std::vector<std::string> lines;
        test_support::eventually([&] {
            lines = launches();
            return lines.size() > before;
        });
        return lines.size() > before ? lines[before] : std::string();
    }

    // Starts with "run" and waits for the home screen and its first saved pages.
    void start_home()
    {
        start({"run"});
        ASSERT_TRUE(test_support::eventually([&] { return home_screen_up(); }));
        ASSERT_TRUE(test_support::eventually([&] { return !pages().empty(); }));
    }
};

// A root without the demo device: no settings applets and no start-menu programs.
class CorvaneBareE2e : public CorvaneE2e {
protected:
    CorvaneBareE2e()
        : CorvaneE2e(test_support::RootContents::seeded)
    {
    }
};

const std::vector<std::string> fixed_default_kinds {
    "plus", "phone", "sms", "task", "email", "battery", "profile", "clock", "memory", "operator"};

TEST_F(CorvaneE2e, a_first_start_lays_out_the_default_pages_and_a_restart_shows_the_same_screen)
{
    start_home();
    const std::vector<Record> first = pages();
    // The demo device associates a Bluetooth settings applet, so its icon follows the fixed
    // ones; then come the start-menu programs this program knows, in the order of their keys.
    std::vector<Record> expected;
    for (const std::string& kind : fixed_default_kinds)
        expected.push_back({0, kind, ""});
    expected.push_back({0, "bluetooth", ""});
    const std::string menu = "\\Windows\\Start Menu\\Programs\\";
    const std::vector<std::pair<std::string, std::string>> programs {{"activesync", "ActiveSync"},
        {"calc", "Calculator"}, {"calendar", "Calendar"}, {"camera", "Pictures & Videos"},
        {"contacts", "Contacts"}, {"fexplore", "File Explorer"}, {"ie", "Internet Explorer"},
        {"notes", "Notes"}, {"peghelp", "Help"}, {"pword", "Word Mobile"}, {"pxl", "Excel Mobile"},
        {"tasks", "Tasks"}, {"tmail", "Messaging"}, {"wmplayer", "Windows Media"}};
    for (const auto& [kind, link] : programs)
        expected.push_back({expected.size() < 15 ? 0 : 1, kind, menu + link + ".lnk"});
    EXPECT_EQ(first, expected);

    const platform::Frame shown = settled_frame();
    ASSERT_FALSE(shown.empty());
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(shows_icon(shown, i)) << expected[i].kind;

    stop();
    start_home();
    EXPECT_EQ(pages(), first);
    EXPECT_EQ(settled_frame().pixels, shown.pixels);
}

TEST_F(CorvaneBareE2e, without_a_bluetooth_applet_the_default_pages_are_the_fixed_icons_alone)
{
    start_home();
    std::vector<Record> expected;
    for (const std::string& kind : fixed_default_kinds)
        expected.push_back({0, kind, ""});
    EXPECT_EQ(pages(), expected);
}

struct DamagedPages {
    const char* name;
    std::string bytes;
    // The records the program writes back once it has shown what it could read.
    std::vector<Record> saved;
    int icons_shown;
};

std::vector<DamagedPages> damaged_pages()
{
    const std::vector<Record> three {{0, "plus", ""}, {0, "phone", ""}, {0, "clock", ""}};
    const auto with_page = [](int page) {
        return encode_pages({{0, "plus", ""}, {0, "phone", ""}, {page, "sms", ""}, {0, "clock", ""}});
    };
    const std::vector<Record> moved_to_room {
        {0, "plus", ""}, {0, "phone", ""}, {0, "sms", ""}, {0, "clock", ""}, {0, "task", ""}};
    const std::string whole = encode_pages(three);
    return {
        // Cut inside the last record: what came before it stays, and the task icon is added.
        {"truncated", whole.substr(0, whole.size() - 3), {{0, "plus", ""}, {0, "phone", ""}, {0, "task", ""}},
            3},
        {"page 0x7FFFFFFF", with_page(0x7FFFFFFF), moved_to_room, 5},
        {"negative page", with_page(-1), moved_to_room, 5},
        // A kind this program does not know shows nothing but is kept for one that does.
        {"unknown kind",
            encode_pages({{0, "plus", ""}, {0, "phone", ""}, {0, "warpdrive", "x"}, {0, "clock", ""}}),
            {{0, "plus", ""}, {0, "phone", ""}, {0, "clock", ""}, {0, "task", ""}, {0, "warpdrive", "x"}}, 4},
    };
}

TEST_F(CorvaneE2e, a_damaged_pages_file_starts_and_shows_the_icons_it_still_holds)
{
    for (const DamagedPages& damaged : damaged_pages()) {
        SCOPED_TRACE(damaged.name);
        write_pages_file(damaged.bytes);
        start({"run"});
        const platform::Frame shown = settled_frame();
        EXPECT_TRUE(running());
        for (int i = 0; i < damaged.icons_shown; ++i)
            EXPECT_TRUE(shows_icon(shown, i)) << i;
        EXPECT_FALSE(shows_icon(shown, damaged.icons_shown));
        // The file is written again at the next save, which Enter makes.
        EXPECT_EQ(tool({"key", "Enter"}).exit_code, 0);
        EXPECT_TRUE(test_support::eventually([&] { return pages() == damaged.saved; }))
            << testing::PrintToString(pages());
        stop();
    }
}

TEST_F(CorvaneE2e, state_changes_show_on_their_icons_within_a_refresh)
{
    start_home();
    const platform::Frame before = settled_frame();
    ASSERT_FALSE(before.empty());
    const bool radio_on = tool({"state", "show"}).output.find("bluetooth off") == std::string::npos;
    ASSERT_EQ(tool({"state", "missed", "4"}).exit_code, 0);
    ASSERT_EQ(tool({"state", "sms", "7"}).exit_code, 0);
    ASSERT_EQ(tool({"state", "battery", "15", "battery"}).exit_code, 0);
    ASSERT_EQ(tool({"state", "bluetooth", radio_on ? "off" : "on"}).exit_code, 0);

    // The icons read the state at the home screen's refresh, every 5 seconds; the rest of the
    // limit is for a loaded machine.
    const std::vector<std::pair<const char*, int>> changed {
        {"phone", 1}, {"sms", 2}, {"battery", 5}, {"bluetooth", 10}};
    platform::Frame after;
    test_support::eventually(
        [&] {
            after = frame();
            for (const auto& [name, index] : changed)
                if (same_in(before, after, cell(index)))
                    return false;
            return true;
        },
        8s);
    for (const auto& [name, index] : changed)
        EXPECT_FALSE(same_in(before, after, cell(index))) << name;
    EXPECT_TRUE(same_in(before, after, cell(4))) << "email";
}

TEST_F(CorvaneE2e, lockoff_lifts_the_lock_only_while_another_program_is_in_front)
{
    start_home();
    ASSERT_EQ(hand_over("lock"), 0);
    ASSERT_EQ(next_code(), foundation::MESSAGE_RUNLOCKDONE);
    const platform::Frame locked = settled_frame();

    ASSERT_EQ(hand_over("lockoff"), 0);
    EXPECT_TRUE(codes_within(1500ms).empty());
    EXPECT_EQ(settled_frame().pixels, locked.pixels);

    // A call window comes to the front, as an incoming call's would.
    setenv("CORVANE_STANDIN_BIN", CORVANE_STANDIN_PATH, 1);
    platform::PROCESS_INFORMATION call {};
    ASSERT_TRUE(platform::CreateProcess(u"\\Windows\\cprog.exe", u"", nullptr, nullptr, platform::FALSE, 0,
        nullptr, nullptr, nullptr, &call));
    EXPECT_TRUE(test_support::eventually([&] {
        return tool({"windows"}).output.find("CprogMainWnd")
            < tool({"windows"}).output.find("FacettoClass_Corvane");
    }));
    ASSERT_EQ(hand_over("lockoff"), 0);
    EXPECT_EQ(codes_within(1500ms), std::vector<int> {foundation::MESSAGE_RUNLOCKEXIT});
    kill(static_cast<pid_t>(call.dwProcessId), SIGKILL);
    waitpid(static_cast<pid_t>(call.dwProcessId), nullptr, 0);
}

TEST_F(CorvaneE2e, the_next_lock_after_a_slide_shows_the_knob_at_its_rest)
{
    start_home();
    ASSERT_EQ(hand_over("lock"), 0);
    ASSERT_EQ(next_code(), foundation::MESSAGE_RUNLOCKDONE);
    const platform::Frame locked = settled_frame();
    ASSERT_FALSE(locked.empty());

    // Half way along the track the knob springs back to where it was.
    ASSERT_EQ(tool({"stroke", "39", "270", "120", "270", "--ms", "300"}).exit_code, 0);
    EXPECT_TRUE(codes_within(800ms).empty());
    EXPECT_EQ(settled_frame().pixels, locked.pixels);

    ASSERT_EQ(tool({"stroke", "39", "270", "236", "270", "--ms", "300"}).exit_code, 0);
    ASSERT_EQ(next_code(), foundation::MESSAGE_RUNLOCKEXIT);
    ASSERT_EQ(hand_over("lock"), 0);
    ASSERT_EQ(next_code(), foundation::MESSAGE_RUNLOCKDONE);
    EXPECT_EQ(settled_frame().pixels, locked.pixels);
}

TEST_F(CorvaneBareE2e, an_icon_held_and_dragged_to_the_second_page_is_saved_there_at_enter)
{
    turn_log_on();
    start_home();
    ASSERT_FALSE(settled_frame().empty());
    ASSERT_EQ(tool({"press", "90", "28"}).exit_code, 0);
    // The long press starts edit mode, and the frame after it picks the phone icon up.
    ASSERT_TRUE(home_logged("make_dirty life_cycle 3\n"));
    for (int x = 98; x <= 234; x += 8)
        ASSERT_EQ(tool({"move", std::to_string(x), "28"}).exit_code, 0);
    // At the right edge the pages turn to the second.
    ASSERT_TRUE(home_logged("make_dirty life_cycle 1\n"));
    for (int x = 226; x >= 30; x -= 8)
        ASSERT_EQ(tool({"move", std::to_string(x), "28"}).exit_code, 0);
    ASSERT_EQ(tool({"release", "30", "28"}).exit_code, 0);
    ASSERT_EQ(tool({"key", "Enter"}).exit_code, 0);

    std::vector<Record> expected;
    for (const char* kind :
        {"plus", "sms", "task", "email", "battery", "profile", "clock", "memory", "operator"})
        expected.push_back({0, kind, ""});
    expected.push_back({1, "phone", ""});
    EXPECT_TRUE(test_support::eventually([&] { return pages() == expected; }))
        << testing::PrintToString(pages());
}

TEST_F(CorvaneBareE2e, a_corner_tap_in_edit_mode_deletes_a_removable_icon_and_spares_plus_and_task)
{
    turn_log_on();
    start_home();
    ASSERT_FALSE(settled_frame().empty());
    // A hold on an empty cell starts edit mode without taking an icon up.
    ASSERT_EQ(tool({"press", "150", "270"}).exit_code, 0);
    ASSERT_TRUE(home_logged("make_dirty life_cycle 2\n"));
    ASSERT_EQ(tool({"release", "150", "270"}).exit_code, 0);
    const auto corner_tap = [&](int index) {
        const Cell at = cell(index);
        EXPECT_EQ(tool({"tap", std::to_string(at.x + 50), std::to_string(at.y + 8)}).exit_code, 0);
        // A tap on the empty cell ends whatever the corner tap left pending.
        EXPECT_EQ(tool({"tap", "150", "270"}).exit_code, 0);
    };
    corner_tap(0);
    corner_tap(3);
    corner_tap(2);
    ASSERT_EQ(tool({"key", "Enter"}).exit_code, 0);

    std::vector<Record> expected;
    for (const char* kind :
        {"plus", "phone", "task", "email", "battery", "profile", "clock", "memory", "operator"})
        expected.push_back({0, kind, ""});
    EXPECT_TRUE(test_support::eventually([&] { return pages() == expected; }))
        << testing::PrintToString(pages());
}

TEST_F(CorvaneE2e, the_phone_icon_starts_the_phone_and_with_missed_calls_the_recents_of_pimlet)
{
    start_home();
    ASSERT_FALSE(settled_frame().empty());
    // One missed call on the demo device, but Pimlet is not installed.
    std::size_t before = launches().size();
    tap(1);
    EXPECT_EQ(next_launch(before), "\\Windows\\cprog.exe|");

    ASSERT_TRUE(foundation::reg_write_string(
        u"HKEY_LOCAL_MACHINE\\Software\\Apps\\Hemlo Pimlet", u"InstallDir", u"\\Program Files\\Pimlet"));
    before = launches().size();
    tap(1);
    EXPECT_EQ(next_launch(before), "\\Program Files\\Pimlet\\Pimlet.exe|recents");

    ASSERT_EQ(tool({"state", "missed", "0"}).exit_code, 0);
    before = launches().size();
    tap(1);
    EXPECT_EQ(next_launch(before), "\\Windows\\cprog.exe|");
}

TEST_F(CorvaneE2e, the_calendar_icon_on_a_day_without_appointments_starts_the_calendar_at_that_day)
{
    write_pages_file(encode_pages({{0, "plus", ""},
        {0, "calendar", "\\Windows\\Start Menu\\Programs\\Calendar.lnk"}, {0, "task", ""}}));
    start_home();
    ASSERT_FALSE(settled_frame().empty());
    const std::size_t before = launches().size();
    tap(1);
    EXPECT_EQ(next_launch(before), "\\Windows\\poutlook.exe|calendar -va -d20240305");
}

// A file icon is not saved when it is added: the save before the language's reload keeps it.
TEST_F(CorvaneBareE2e, a_file_added_from_the_finder_survives_a_change_of_language)
{
    std::ofstream(device_root.host("My Documents/Trip notes.txt")) << "Pack the charger.\n";
    start_home();
    ASSERT_FALSE(settled_frame().empty());
    const auto choose = [&](int x, int y) {
        EXPECT_FALSE(settled_frame().empty());
        EXPECT_EQ(tool({"tap", std::to_string(x), std::to_string(y)}).exit_code, 0);
    };
    choose(30, 28); // the plus menu
    choose(60, plus_menu_item("Files"));
    choose(60, 41); // My Documents
    choose(60, 69); // the file, below the way up
    const Record file {0, "file", "/My Documents/Trip notes.txt"};
    EXPECT_TRUE(shows_icon(settled_frame(), 10));
    choose(30, 28); // the plus menu
    choose(60, plus_menu_item("Language"));
    choose(60, 251); // deutsch, the first of the three rows of a panel at the foot of the screen
    EXPECT_TRUE(test_support::eventually([] {
        std::u16string chosen;
        return foundation::reg_read_string(
                   u"HKEY_CURRENT_USER\\Software\\Hemlo\\Corvane", u"Language", chosen)
            && chosen == u"deutsch";
    }));
    const auto holds_file = [&] {
        const std::vector<Record> saved = pages();
        return std::find(saved.begin(), saved.end(), file) != saved.end();
    };
    EXPECT_TRUE(test_support::eventually(holds_file)) << testing::PrintToString(pages());
    // The reload made the icons again from the file: the file's icon is among them.
    EXPECT_TRUE(shows_icon(settled_frame(), 10));
    EXPECT_EQ(tool({"key", "Enter"}).exit_code, 0);
    EXPECT_TRUE(test_support::eventually(holds_file));
}

TEST_F(CorvaneE2e, a_link_icon_starts_the_program_of_its_shortcut)
{
    write_pages_file(
        encode_pages({{0, "plus", ""}, {0, "calc", "\\Windows\\Start Menu\\Programs\\Calculator.lnk"},
            {0, "ie", "\\Windows\\Start Menu\\Programs\\Internet Explorer.lnk"}, {0, "task", ""}}));
    start_home();
    ASSERT_FALSE(settled_frame().empty());
    std::size_t before = launches().size();
    tap(1);
    EXPECT_EQ(next_launch(before), "\\Windows\\calc.exe|");
    before = launches().size();
    tap(2);
    EXPECT_EQ(next_launch(before), "\\Windows\\iexplore.exe|");
}

TEST_F(CorvaneE2e, the_clock_icon_opens_the_clock_settings_of_the_control_panel)
{
    start_home();
    ASSERT_FALSE(settled_frame().empty());
    const std::size_t before = launches().size();
    tap(7);
    EXPECT_EQ(next_launch(before), "\\Windows\\ctlpnl.exe|cplmain.cpl,16");
}

TEST_F(CorvaneE2e, the_help_icon_opens_the_help_document_in_the_viewer_of_its_association)
{
    write_pages_file(encode_pages(
        {{0, "plus", ""}, {0, "peghelp", "\\Windows\\Start Menu\\Programs\\Help.lnk"}, {0, "task", ""}}));
    start_home();
    ASSERT_FALSE(settled_frame().empty());
    const std::size_t before = launches().size();
    tap(1);
    EXPECT_EQ(next_launch(before), "\\Windows\\iexplore.exe|\\Program Files\\Corvane\\help.html");
}

} // namespace
