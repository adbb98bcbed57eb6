/*
 * Exercises the main window and its shell from outside: input is injected into a simulated screen,
 * window messages are sent or posted, and the outcome is read from the listener, the top form, the
 * presented frames, the log and the recorded archive. Frames come from frame_tick in full screen
 * and from the window timer otherwise, and the count of presented frames tells which of them is at
 * work. Two applications cannot exist at once, so the tests that make their own release it before
 * the next or let a child process end over it.
 */
#include "foundation/log_text.h"
#include "foundation/registry.h"
#include "gui/graphics/colour.h"
#include "gui/shell/bmp_writer.h"
#include "gui/shell/key_mapping.h"
#include "platform/display/virtual_keys.h"
#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/shell/game_keys.h"
#include "shell_fixture.h"

#include <chrono>
#include <functional>
#include <thread>
#include <unzip.h>

namespace {

using platform::InputEvent;
using platform::InputKind;

// Answers from switches that a test sets. As created it declines keys and allows closing. A key is
// counted before the answer is given, so keys that the listener takes are counted as well.
class KeyTakingListener final : public gui::ApplicationListener {
public:
    bool on_key(const gui::KeyEvent&) override
    {
        ++keys;
        return take_keys;
    }
    bool on_close() override { return allow_close; }
    void on_resolution_changed() override { ++resolution_changes; }

    bool take_keys = false;
    bool allow_close = true;
    int keys = 0;
    int resolution_changes = 0;
};

class GameBaseTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        app->set_listener(&listener);
        app->push_form(*form_a, gui::Overlay::no, gui::Animate::no);
    }
    void TearDown() override
    {
        // The listener is a member of this fixture and is destroyed before the members of the base
        // fixture, so the application has to let go of it first.
        app->set_listener(nullptr);
        ShellTest::TearDown();
    }

    void inject(const InputEvent& event)
    {
        // Injecting only hands the event to the screen; pumping the queue afterwards lets the
        // window handle it, so a test can check the result on its next line.
        platform::Screen::instance().inject(event);
        pump();
    }

    void enter_full_screen()
    {
        // Game keys are closed on the way, so a test finds them closed until it opens them again.
        // The argument of enter_fullscreen is the orientation.
        app->enter_windowed(false);
        app->set_game_keys(false);
        app->enter_fullscreen(0);
    }

    // Whether the window timer draws frames through the window, as it must without a display.
    bool window_timer_paints()
    {
        auto& screen = platform::Screen::instance();
        pump();
        // Counted after the pump, so that frames already waiting in the queue are not taken for
        // new ones.
        const std::uint64_t presented = screen.presented_count();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Two further frames are asked for because one alone would not show that the timer keeps
        // going. The deadline of two seconds turns a stopped timer into a false result instead of
        // an endless wait.
        while (screen.presented_count() < presented + 2 && std::chrono::steady_clock::now() < until) {
            platform::wait_for_message(20);
            pump();
        }
        return screen.presented_count() >= presented + 2;
    }

    KeyTakingListener listener;
    const std::uint16_t red = gui::pack565(200, 40, 40);
};

TEST(KeyMapping, virtual_keys_map_to_the_key_table)
{
    // Letters and digits run on without gaps: 'A' is 20 and 'Z' is 20 + 25 = 45, '0' is 46 and '9'
    // is 46 + 9 = 55. The function keys do not follow their own order, F8 and F9 coming before F3,
    // so they are listed one by one. Escape and Back share code 11, and a key without an entry
    // gives 0.
    struct Case {
        platform::UINT vk;
        int code;
    } cases[] = {{platform::VK_ESCAPE, 11}, {platform::VK_BACK, 11}, {platform::VK_RETURN, 9},
        {platform::VK_PRIOR, 17}, {platform::VK_NEXT, 16}, {platform::VK_UP, 6}, {'0', 46}, {'9', 55},
        {'A', 20}, {'Z', 45}, {platform::VK_F1, 61}, {platform::VK_F2, 62}, {platform::VK_F3, 58},
        {platform::VK_F4, 59}, {platform::VK_F6, 63}, {platform::VK_F7, 64}, {platform::VK_F8, 56},
        {platform::VK_F9, 57}, {platform::VK_F5, 0}, {platform::VK_F12, 0}, {0xBA, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(gui::key_code_from_vk(c.vk), c.code) << c.vk;
}

TEST_F(GameBaseTest, keys_reach_the_listener_first_and_the_top_form_when_it_declines)
{
    inject(InputEvent::key_event(InputKind::key_down, platform::VK_ESCAPE));
    // The last argument marks the press as an auto-repeat, which the form sees as first_press 0.
    // The release that follows has first_press 1 again.
    inject(InputEvent::key_event(InputKind::key_down, 'A', true));
    inject(InputEvent::key_event(InputKind::key_up, 'A'));
    ASSERT_EQ(form_a->keys.size(), 3u);
    EXPECT_EQ(form_a->keys[0].key_code, 11);
    EXPECT_EQ(form_a->keys[0].first_press, 1);
    EXPECT_EQ(form_a->keys[1].first_press, 0) << "an auto-repeated press";
    EXPECT_EQ(form_a->keys[2].down, 0);
    EXPECT_EQ(form_a->keys[2].first_press, 1);
    EXPECT_EQ(listener.keys, 3);

    // The listener still counts this key but keeps it from the form: the listener goes from 3 to 4
    // while the form stays at 3.
    listener.take_keys = true;
    inject(InputEvent::key_event(InputKind::key_down, 'B'));
    EXPECT_EQ(form_a->keys.size(), 3u);
    // Soft keys come as hot keys, which the listener is not asked about.
    inject(InputEvent::key_event(InputKind::key_down, platform::VK_F1));
    inject(InputEvent::key_event(InputKind::key_up, platform::VK_F1));
    // take_keys is still on, yet both F1 events arrive, 3 + 2 = 5, and the listener's count stays
    // at 4. That shows the hot key goes past the listener.
    ASSERT_EQ(form_a->keys.size(), 5u);
    EXPECT_EQ(form_a->keys[3].key_code, 61);
    EXPECT_EQ(form_a->keys[3].down, 1);
    EXPECT_EQ(form_a->keys[4].down, 0);
    EXPECT_EQ(listener.keys, 4);
}

TEST_F(GameBaseTest, characters_below_space_are_not_dispatched)
{
    // Backspace also exists as a key event, so as a character it is dropped; only the letter
    // reaches the form.
    inject(InputEvent::typed(u'\b'));
    inject(InputEvent::typed(u'a'));
    EXPECT_EQ(form_a->chars, u"a");
}

TEST_F(GameBaseTest, every_press_ends_with_one_release_cancelled_when_the_capture_is_lost)
{
    inject(InputEvent::stylus(InputKind::stylus_down, 30, 40));
    inject(InputEvent::stylus(InputKind::stylus_up, 31, 42));
    ASSERT_EQ(form_a->pointer.size(), 2u);
    EXPECT_EQ(form_a->pointer[0].down, 1);
    EXPECT_EQ(form_a->pointer[1].down, 0);
    EXPECT_EQ(form_a->pointer[1].cancelled, 0);
    // The window starts below the task bar, so the pen lands 26 rows higher in it.
    EXPECT_EQ(form_a->pointer[1].x, 31);
    EXPECT_EQ(form_a->pointer[1].y, 42 - 26);

    inject(InputEvent::stylus(InputKind::stylus_down, 30, 40));
    // Losing the capture with the pen down means the normal release will not end this press, so
    // the shell supplies one. It is marked cancelled and carries no_pen_up in both coordinates, so
    // a form must not use them as a position.
    platform::ReleaseCapture();
    pump();
    ASSERT_EQ(form_a->pointer.size(), 4u);
    EXPECT_EQ(form_a->pointer[3].cancelled, 1);
    EXPECT_EQ(form_a->pointer[3].x, gui::GameBase::no_pen_up);
    EXPECT_EQ(form_a->pointer[3].y, gui::GameBase::no_pen_up);
}

// A press whose release was lost used to get none when the next press came.
TEST_F(GameBaseTest, press_while_the_capture_is_still_held_first_ends_the_press_before)
{
    inject(InputEvent::stylus(InputKind::stylus_down, 30, 40));
    inject(InputEvent::stylus(InputKind::stylus_down, 50, 60));
    // Two presses give three events: the first press, its cancelled release, then the second
    // press. A form therefore never has two presses open at once here.
    ASSERT_EQ(form_a->pointer.size(), 3u);
    EXPECT_EQ(form_a->pointer[1].down, 0);
    EXPECT_EQ(form_a->pointer[1].cancelled, 1);
    EXPECT_EQ(form_a->pointer[2].down, 1);
    EXPECT_EQ(form_a->pointer[2].x, 50);
}

TEST_F(GameBaseTest, full_screen_paints_while_something_changed_and_one_frame_more)
{
    enter_full_screen();
    ASSERT_NE(app->game().display(), nullptr);
    EXPECT_FALSE(app->game().windowed());
    EXPECT_FALSE(platform::game_keys_open());
    auto& screen = platform::Screen::instance();
    app->game().frame_tick(false);
    EXPECT_EQ(screen.last_frame().at(100, 100), red);
    // Read after the first painted tick. Of the five ticks that follow, only one presents a frame,
    // the extra one after the last change; the other four find nothing to do.
    std::uint64_t presented = screen.presented_count();
    for (int i = 0; i < 5; ++i)
        app->game().frame_tick(false);
    EXPECT_EQ(screen.presented_count(), presented + 1);
    app->set_game_keys(true);
    EXPECT_TRUE(platform::game_keys_open());
    // The same orientation again changes nothing.
    platform::Display* display = app->game().display();
    app->enter_fullscreen(0);
    EXPECT_EQ(app->game().display(), display);
}

// Mended: a display that cannot be made leaves the program windowed and painting.
TEST_F(GameBaseTest, without_a_display_the_window_timer_keeps_painting)
{
    // The failure has to be in place before full screen is entered, since that is when the display
    // is made.
    platform::ScopedFailure no_display("Display::Create");
    enter_full_screen();
    EXPECT_EQ(app->game().display(), nullptr);
    EXPECT_TRUE(app->game().windowed());
    ASSERT_TRUE(window_timer_paints());
    EXPECT_EQ(platform::Screen::instance().last_frame().at(100, 100), red);
}

TEST_F(GameBaseTest, a_new_orientation_makes_the_display_again_at_the_turned_size)
{
    enter_full_screen();
    ASSERT_NE(app->game().display(), nullptr);
    // The host setting turns the simulated screen itself; enter_fullscreen(1) then asks for the
    // matching orientation.
    platform::set_host_setting("screen_orientation", "1");
    app->enter_fullscreen(1);
    ASSERT_NE(app->game().display(), nullptr);
    EXPECT_FALSE(app->game().windowed());
    EXPECT_EQ(app->game().display()->back_buffer().width(), 320);
    EXPECT_EQ(app->client_rect().width, 320);
    EXPECT_EQ(app->client_rect().height, 240);
    // Frames come from the loop; the window timer stays stopped.
    EXPECT_FALSE(platform::KillTimer(app->game().window(), gui::GameBase::frame_timer));
    app->game().frame_tick(false);
    // Column 300 exists only in the turned picture, which is 320 wide, so red there shows that the
    // form is painted over the new width.
    EXPECT_EQ(platform::Screen::instance().last_frame().at(300, 100), red);
}

// Mended fault: a display that could not be made again for a new orientation left the program
// windowed without its window timer, so nothing was drawn again.
TEST_F(GameBaseTest, a_display_that_cannot_be_made_again_leaves_the_window_timer_painting)
{
    enter_full_screen();
    ASSERT_NE(app->game().display(), nullptr);
    // Set up after the first display exists, so only the making of its replacement fails.
    platform::ScopedFailure no_display("Display::Create");
    app->enter_fullscreen(1);
    EXPECT_EQ(app->game().display(), nullptr);
    EXPECT_TRUE(app->game().windowed());
    ASSERT_TRUE(window_timer_paints());
    EXPECT_EQ(platform::Screen::instance().last_frame().at(100, 100), red);
    // Already windowed: asking for it again changes nothing and the timer goes on.
    app->enter_windowed(false);
    EXPECT_TRUE(window_timer_paints());
}

TEST_F(GameBaseTest, close_asks_the_listener_and_a_destroyed_window_ends_the_loop)
{
    listener.allow_close = false;
    // SendMessage returns after the window has handled the message, so the refusal can be checked
    // at once.
    platform::SendMessage(app->game().window(), platform::WM_CLOSE, 0, 0);
    EXPECT_TRUE(platform::IsWindow(app->game().window()));
    listener.allow_close = true;
    // Posted, not sent, so that run() itself finds the message in the queue. The loop returns once
    // the window is gone; if it did not notice, the test would hang here.
    platform::PostMessage(app->game().window(), platform::WM_CLOSE, 0, 0);
    app->run();
    EXPECT_FALSE(platform::IsWindow(app->game().window()));
}

TEST_F(GameBaseTest, a_changed_screen_is_reported_once)
{
    // The screen still has its old shape at this point, so the message alone must not count as a
    // change.
    platform::SendMessage(app->game().window(), platform::WM_SETTINGCHANGE, 0x3002, 0);
    EXPECT_EQ(listener.resolution_changes, 0);
    // Both messages below come after this one change. The first finds a different screen and
    // reports it, the second finds the screen already known and stays silent.
    platform::set_host_setting("screen_orientation", "1");
    platform::SendMessage(app->game().window(), platform::WM_SETTINGCHANGE, 0x3002, 0);
    platform::SendMessage(app->game().window(), platform::WM_SETTINGCHANGE, 0x3002, 0);
    EXPECT_EQ(listener.resolution_changes, 1);
    EXPECT_EQ(app->game().metrics().width, 320);
}

TEST_F(GameBaseTest, keys_characters_and_screen_changes_are_logged_in_their_own_lines)
{
    foundation::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1);
    inject(InputEvent::key_event(InputKind::key_down, platform::VK_ESCAPE));
    inject(InputEvent::key_event(InputKind::key_up, platform::VK_F5));
    inject(InputEvent::typed(u'a'));
    inject(InputEvent::key_event(InputKind::key_down, platform::VK_F1));
    platform::set_host_setting("screen_orientation", "1");
    platform::SendMessage(app->game().window(), platform::WM_SETTINGCHANGE, 0x3002, 0);
    // The searched texts begin with a line break so that they match only at the start of a line.
    // The break added in front gives the first line of the log the same chance.
    const std::string log = "\n" + log_text(device_root.path());
    // The name in brackets belongs to the mapped key code, not to the virtual key: Escape is 27
    // but shares its code with Backspace, and F5 is 116 with no code, hence None.
    for (const char* line : {"\nWM_KEYDOWN = 27(Backspace) lParam=", "\nWM_KEYUP = 116(None) lParam=",
             "\nWM_CHAR=a lParam=", "\nWM_HOTKEY = ", "\nApplication::ResolutionChanged 2\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}

// Hears the main window's messages as the calendar store does.
class RecordingSink final : public gui::WindowMessageSink {
public:
    void set_window(platform::HWND handed) override { window = handed; }
    void on_window_message(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam) override
    {
        // Close is recorded too, although it is below WM_APP, so that the test can prove it was
        // not passed on. Other messages below WM_APP are left out because they would disturb the
        // count.
        if (message == platform::WM_CLOSE || message >= platform::WM_APP)
            heard.push_back({message, wParam, lParam});
    }

    struct Heard {
        platform::UINT message;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
    };
    platform::HWND window = nullptr;
    std::vector<Heard> heard;
};

TEST_F(GameBaseTest, the_calendar_sink_gets_the_window_and_hears_its_messages_but_not_close)
{
    RecordingSink sink;
    app->game().set_calendar_sink(&sink);
    EXPECT_EQ(sink.window, app->game().window());
    platform::PostMessage(app->game().window(), 0x8101, 7, 9);
    // With closing refused the window outlives WM_CLOSE, and the messages after it still have a
    // window to go to.
    listener.allow_close = false;
    platform::SendMessage(app->game().window(), platform::WM_CLOSE, 0, 0);
    pump();
    ASSERT_EQ(sink.heard.size(), 1u);
    EXPECT_EQ(sink.heard[0].message, 0x8101u);
    EXPECT_EQ(sink.heard[0].wParam, 7u);
    EXPECT_EQ(sink.heard[0].lParam, 9);
    // Takes the sink away before it goes out of scope, as the application lives longer than this
    // local object. The message posted next must leave the count at 1.
    app->game().set_calendar_sink(nullptr);
    platform::PostMessage(app->game().window(), 0x8105, 0, 0);
    pump();
    EXPECT_EQ(sink.heard.size(), 1u);
}

class MenuBarTest : public test::ShellTest { };

TEST_F(MenuBarTest, the_menu_resource_follows_the_system_version_on_a_touch_device)
{
    struct Case {
        const char* major;
        platform::UINT resource;
    } cases[] = {{"4", 117}, {"5", 1117}, {"6", 1117}};
    for (const auto& c : cases) {
        // Set before the application is made, so that the choice of menu resource sees this
        // version.
        platform::set_host_setting("os_major", c.major);
        app = std::make_unique<gui::Application>(u"Corvane");
        EXPECT_EQ(app->game().menu_bar_resource(), c.resource) << c.major;
        // Must come before the next round: make_unique builds the new application before the
        // assignment would release the old one, and a second application ends the process.
        app.reset();
    }
}

class SecondInstanceTest : public test::ShellTest {
protected:
    // The last line of the program's log, from its UTF-16 file.
    std::string last_log_line()
    {
        std::ifstream in(device_root.host("Temp/Corvane.exe.txt"), std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        std::string text;
        // Skips the first two bytes and keeps the first byte of each pair, which is enough for
        // ASCII text stored low byte first. An absent or empty file gives an empty string.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += bytes[i];
        // The search starts at the last but one character to step over the line break that ends
        // the log. For "a\nb\n" it starts at 2, finds the break at 1 and returns "b\n", with its
        // own break kept.
        std::size_t start = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        return text.substr(start == std::string::npos ? 0 : start + 1);
    }
};

TEST_F(SecondInstanceTest, a_second_application_or_shell_is_fatal_with_the_singleton_text)
{
    foundation::reg_write_dword(u"HKEY_CURRENT_USER\\Software\\Hemlo", u"Log", 1);
    // The first entry makes a whole second application, the second only another shell for the
    // existing one. Both must end in the same way.
    const std::function<void(gui::Application&)> seconds[] = {
        [](gui::Application&) { gui::Application second(u"Corvane"); },
        [](gui::Application& first) { gui::GameBase second(first, u"Corvane"); },
    };
    for (const auto& second : seconds) {
        // The block runs in a child process, so its fatal exit does not end the tests. The log is
        // a file, so this process can read the child's last line afterwards.
        EXPECT_EXIT(
            {
                gui::Application first(u"Corvane");
                second(first);
            },
            testing::ExitedWithCode(static_cast<int>(foundation::gluck_exit_code)), "");
        EXPECT_EQ(last_log_line(), "Gluck: Singleton is already instantiated @ Singleton::Singleton()\n");
    }
}

class RecordingTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        auto picture = platform::create_memory_surface(8, 8);
        // Collects in memory what write_bmp produces. It takes the full length at each call, so
        // there are no short writes to handle.
        struct Bytes final : foundation::Writer {
            std::size_t write(const void* s, std::size_t n) override
            {
                data.insert(data.end(), static_cast<const char*>(s), static_cast<const char*>(s) + n);
                return n;
            }
            bool is_open() const override { return true; }
            std::vector<char> data;
        } bytes;
        gui::write_bmp(*picture, bytes);
        // An output file stream does not create missing directories, so the folder has to exist
        // before the picture is written. The picture in turn is in place before start().
        std::filesystem::create_directories(device_root.host("Temp"));
        std::ofstream(device_root.host("Temp/HemloRecordPicture.bmp"), std::ios::binary)
            .write(bytes.data.data(), static_cast<std::streamsize>(bytes.data.size()));
        start();
    }
};

TEST_F(RecordingTest, every_full_screen_frame_goes_into_the_archive_and_is_painted)
{
    ASSERT_NE(app->game().recorder(), nullptr);
    app->push_form(*form_a, gui::Overlay::no, gui::Animate::no);
    // Frames before a display exists are not recorded.
    app->game().frame_tick(false);
    EXPECT_EQ(app->game().recorder()->frame_counter(), 0);
    app->enter_windowed(false);
    app->enter_fullscreen(0);
    auto& screen = platform::Screen::instance();
    std::uint64_t presented = screen.presented_count();
    // Nothing changes between these ticks, yet all four present and record a frame. Without a
    // recorder, idle ticks in full screen present nothing after the extra frame.
    for (int i = 0; i < 4; ++i)
        app->game().frame_tick(false);
    EXPECT_EQ(screen.presented_count(), presented + 4);
    EXPECT_EQ(app->game().recorder()->frame_counter(), 4);
    // The archive is opened only after the application, and the recorder with it, is gone; a zip
    // file gets its directory when it is closed.
    app.reset();
    unzFile archive = unzOpen(device_root.host("Temp/Corvane.exe.zip").c_str());
    ASSERT_NE(archive, nullptr);
    unz_global_info info {};
    unzGetGlobalInfo(archive, &info);
    EXPECT_EQ(info.number_entry, 4u);
    // The last argument asks for a case-sensitive match of the entry name.
    ASSERT_EQ(unzLocateFile(archive, "00003.bmp", 1), UNZ_OK);
    unzClose(archive);
}

} // namespace
