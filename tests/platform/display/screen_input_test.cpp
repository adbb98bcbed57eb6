/*
 * Feeds synthetic input events into a headless Screen and checks the window messages, stylus
 * observer calls, power state and kept frames that come out. The fixture ties one visible window
 * to the screen; a test injects events and then calls input_seen, which dispatches the queued
 * messages and returns what the inherited seen list has gathered. Later tests take the device
 * tool's route instead, through send_display_input, the fetch functions and run_screen_command,
 * and compare the result with the same window and screen. Queued messages count only once pumped,
 * so checks on seen must follow a pump.
 */
#include "platform/display/display_server.h"
#include "platform/display/input_messages.h"
#include "platform/display/png_file.h"
#include "platform/display/screen.h"
#include "platform/display/screen_commands.h"
#include "platform/display/virtual_keys.h"
#include "platform/fail_switch.h"
#include "platform/host_settings.h"
#include "platform/ipc/msg_queue.h"
#include "platform/ipc/power.h"
#include "platform/ipc/queue_options.h"
#include "platform/shell/menu_bar.h"
#include "platform/ui/ui_test_support.h"

#include <fstream>
#include <sstream>

using namespace platform;

namespace {

// The screen is a member, so it exists before SetUp runs and is destroyed only after TearDown. The
// window is made in SetUp, because make_window is called after the base class has set itself up.
class ScreenInput : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = make_window(u"main", WS_VISIBLE);
        screen.set_input_window(window);
    }

    // Serves what the screen posted to the window.
    void pump()
    {
        // A null window handle takes the messages of every window of this thread. PeekMessage does
        // not wait, so the loop ends as soon as the queue is empty.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }

    // Pumps first, so that messages still queued are included. The seen list is not cleared: a
    // second call returns the earlier entries again, and a test that wants a fresh start clears
    // seen itself.
    std::vector<Seen> input_seen()
    {
        pump();
        std::vector<Seen> input;
        for (const auto& s : seen) {
            // Activation between windows names the other window in lParam, and such messages are
            // left out as noise from window handling. A WM_ACTIVATE with a zero lParam is kept,
            // which is how the focus events of the screen get through.
            if (s.message != WM_ACTIVATE || s.lParam == 0)
                input.push_back(s);
        }
        return input;
    }

    HWND window = nullptr;
    Screen screen {BackendKind::headless};
};

// Tests register this by address and remove it again before the local object goes out of scope, so
// the screen is not left with a dangling pointer.
class RecordingObserver final : public StylusObserver {
public:
    void on_stylus(UINT message, int x, int y) override { seen.push_back({message, x, y}); }
    struct Event {
        UINT message;
        int x, y;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> seen;
};

} // namespace

TEST_F(ScreenInput, stylus_reaches_the_window_as_left_button_messages_with_signed_coordinates)
{
    screen.inject(InputEvent::stylus(InputKind::stylus_down, 10, 20));
    screen.inject(InputEvent::stylus(InputKind::stylus_move, -5, 300));
    screen.inject(InputEvent::stylus(InputKind::stylus_up, 7, 8));
    auto got = input_seen();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(got[1].message, WM_MOUSEMOVE);
    // The low word of -5 is 0xFFFB, so it has to be read as a signed 16-bit value; taken unsigned
    // it would be 65531.
    EXPECT_EQ(static_cast<std::int16_t>(LOWORD(got[1].lParam)), -5);
    EXPECT_EQ(HIWORD(got[1].lParam), 300);
    EXPECT_EQ(got[2].message, WM_LBUTTONUP);
}

// The pen used to arrive in screen coordinates, so taps missed a window below the task bar.
TEST_F(ScreenInput, stylus_reaches_a_moved_window_in_its_client_coordinates)
{
    MoveWindow(window, 0, 26, 240, 294, FALSE);
    pump();
    // Moving the window may itself produce messages. They are pumped and dropped here so that the
    // counts below cover the stylus alone.
    seen.clear();
    screen.inject(InputEvent::stylus(InputKind::stylus_down, 10, 40));
    screen.inject(InputEvent::stylus(InputKind::stylus_up, 10, 20));
    auto got = input_seen();
    ASSERT_EQ(got.size(), 2u);
    // The window's top is at 26, so screen y 40 becomes client y 40 - 26 = 14. The x value stays
    // 10, as the window starts at the left edge.
    EXPECT_EQ(got[0].lParam, MAKELPARAM(10, 14));
    // Screen y 20 lies above the window and gives 20 - 26 = -6. The release is still delivered,
    // with a negative coordinate.
    EXPECT_EQ(static_cast<std::int16_t>(HIWORD(got[1].lParam)), -6);
}

TEST_F(ScreenInput, keys_carry_repeat_and_release_bits_and_characters_follow_as_wm_char)
{
    screen.inject(InputEvent::key_event(InputKind::key_down, 'A'));
    // The character is an event of its own; the key_down before it yields just WM_KEYDOWN, so four
    // events make exactly four messages.
    screen.inject(InputEvent::typed(u'a'));
    screen.inject(InputEvent::key_event(InputKind::key_down, 'A', true));
    screen.inject(InputEvent::key_event(InputKind::key_up, 'A'));
    auto got = input_seen();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_EQ(got[0].wParam, 'A');
    // Bit 30 of lParam tells whether the key was already down: clear on the first press, set on
    // the repeat checked below.
    EXPECT_EQ(got[0].lParam & (1 << 30), 0);
    EXPECT_EQ(got[1].message, WM_CHAR);
    EXPECT_EQ(got[1].wParam, u'a');
    EXPECT_NE(got[2].lParam & (1 << 30), 0);
    EXPECT_EQ(got[3].message, WM_KEYUP);
}

TEST_F(ScreenInput, observers_see_every_stylus_event_before_the_window_and_no_keys)
{
    RecordingObserver observer;
    screen.add_stylus_observer(&observer);
    std::vector<std::size_t> observed_before_window;
    // The sink notes how many events the observer already had when each input reached it, which
    // makes the order of the two visible.
    screen.set_input_sink([&](const InputEvent&) { observed_before_window.push_back(observer.seen.size()); });
    screen.inject(InputEvent::stylus(InputKind::stylus_down, 1, 2));
    screen.inject(InputEvent::key_event(InputKind::key_down, VK_F3));
    screen.inject(InputEvent::stylus(InputKind::stylus_up, 3, 4));
    screen.remove_stylus_observer(&observer);
    screen.inject(InputEvent::stylus(InputKind::stylus_down, 5, 6));
    using E = RecordingObserver::Event;
    // The stylus event after the removal is absent, and so is the F3 key. The literals are the
    // values of WM_LBUTTONDOWN and WM_LBUTTONUP.
    EXPECT_EQ(observer.seen, (std::vector<E> {{0x201, 1, 2}, {0x202, 3, 4}}));
    // The first stylus event finds the observer at 1, not 0, so the observer ran first. The key
    // leaves it at 1, the release makes it 2, and the event after the removal leaves it at 2.
    EXPECT_EQ(observed_before_window, (std::vector<std::size_t> {1, 1, 2, 2}));
}

// The device tool's power command and the power key are one power state, and a queue that
// asked for power notifications hears the key too.
TEST_F(ScreenInput, dark_display_drops_input_and_the_power_key_lights_it)
{
    auto options = test_queue_options(TRUE);
    HANDLE reader = CreateMsgQueue(u"Hemlo/Corvane", &options);
    HANDLE registration = RequestPowerNotifications(reader, POWER_NOTIFY_ALL);
    ASSERT_NE(registration, nullptr);
    RecordingObserver observer;
    screen.add_stylus_observer(&observer);
    // The state is changed through the power interface, not through the screen, and the screen has
    // to follow it.
    set_power_state(PowerState::display_off);
    EXPECT_TRUE(screen.blanked());
    screen.inject(InputEvent::stylus(InputKind::stylus_down, 1, 2));
    screen.inject(InputEvent::key_event(InputKind::key_down, 'A'));
    EXPECT_TRUE(input_seen().empty());
    EXPECT_TRUE(observer.seen.empty());

    screen.inject(InputEvent::plain(InputKind::power_key));
    EXPECT_FALSE(screen.blanked());
    EXPECT_EQ(current_power_state(), PowerState::on);
    screen.inject(InputEvent::key_event(InputKind::key_down, 'A'));
    // Nothing was cleared since the dark phase, so a count of one also shows that the dropped
    // events were not kept for later and that the power key posts no message.
    EXPECT_EQ(input_seen().size(), 1u);
    screen.inject(InputEvent::plain(InputKind::power_key));
    EXPECT_TRUE(screen.blanked());
    EXPECT_EQ(current_power_state(), PowerState::display_off);
    screen.remove_stylus_observer(&observer);

    std::vector<std::u16string> heard;
    char buffer[274];
    DWORD read = 0, flags = 0;
    // The zero timeout ends the loop when the queue is empty. A message no longer than the header
    // carries no state name and ends it too; otherwise the name is read as UTF-16 text right
    // behind the header.
    while (ReadMsgQueue(reader, buffer, sizeof buffer, &read, 0, &flags) && read > sizeof(POWER_BROADCAST))
        heard.emplace_back(reinterpret_cast<const char16_t*>(buffer + sizeof(POWER_BROADCAST)));
    // One entry for each change: dark by command, lit by the key, dark by the key. A dark display
    // is announced under the name unattended.
    EXPECT_EQ(heard, (std::vector<std::u16string> {u"unattended", u"on", u"unattended"}));
    StopPowerNotifications(registration);
    CloseMsgQueue(reader);
}

TEST_F(ScreenInput, close_button_posts_wm_close_and_focus_changes_activate)
{
    screen.inject(InputEvent::plain(InputKind::focus_lost));
    screen.inject(InputEvent::plain(InputKind::focus_gained));
    screen.inject(InputEvent::plain(InputKind::close));
    auto got = input_seen();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_ACTIVATE);
    EXPECT_EQ(got[0].wParam, WA_INACTIVE);
    EXPECT_EQ(got[1].wParam, WA_ACTIVE);
    EXPECT_EQ(got[2].message, WM_CLOSE);
}

TEST_F(ScreenInput, focus_lost_mid_press_takes_the_capture_away)
{
    // The window must hold the capture beforehand, or there would be nothing to lose and no
    // WM_CAPTURECHANGED to wait for.
    SetCapture(window);
    screen.inject(InputEvent::stylus(InputKind::stylus_down, 1, 1));
    screen.inject(InputEvent::plain(InputKind::focus_lost));
    // The capture is lost from a thread of its own; its message is sent to this thread, and
    // the capture is already gone before that message has run here.
    auto told = [this] {
        auto messages = seen_messages();
        return std::find(messages.begin(), messages.end(), WM_CAPTURECHANGED) != messages.end();
    };
    // The number of rounds is bounded, so a message that never comes fails the test instead of
    // hanging it.
    for (int i = 0; i < 200 && !told(); ++i)
        wait_for_message(10), pump();
    EXPECT_TRUE(told());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScreenInput, soft_keys_the_menu_bar_overrides_arrive_as_hot_keys_at_its_owner)
{
    SHMENUBARINFO info;
    info.cbSize = 36;
    info.hwndParent = window;
    info.dwFlags = SHCMBF_EMPTYBAR;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    ASSERT_NE(info.hwndMB, nullptr);
    RECT bar;
    ASSERT_TRUE(GetWindowRect(info.hwndMB, &bar));
    EXPECT_EQ(bar.bottom - bar.top, menu_bar_height());
    // The override is requested from the bar, but the hot keys must arrive at the window named as
    // hwndParent.
    SendMessage(info.hwndMB, SHCMBM_OVERRIDEKEY, VK_F1, MAKELPARAM(3, 3));

    screen.inject(InputEvent::key_event(InputKind::key_down, VK_F1));
    screen.inject(InputEvent::key_event(InputKind::key_up, VK_F1));
    screen.inject(InputEvent::key_event(InputKind::key_down, VK_F2));
    auto got = input_seen();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_HOTKEY);
    // WM_HOTKEY carries the virtual key in the high word of lParam and the modifier flags in the
    // low word; MOD_KEYUP there tells the release from the press.
    EXPECT_EQ(HIWORD(got[0].lParam), VK_F1);
    EXPECT_EQ(got[0].lParam & MOD_KEYUP, 0);
    EXPECT_EQ(got[1].message, WM_HOTKEY);
    EXPECT_NE(got[1].lParam & MOD_KEYUP, 0);
    EXPECT_EQ(got[2].message, WM_KEYDOWN); // F2 was not overridden.

    DestroyWindow(info.hwndMB);
    // The claim on the key must end with the bar, or later presses would go to a window that no
    // longer asks for them.
    EXPECT_EQ(hot_key_owner(VK_F1), nullptr);
}

TEST_F(ScreenInput, menu_bar_creation_can_fail_like_the_shell)
{
    SHMENUBARINFO info;
    info.cbSize = 36;
    info.hwndParent = window;
    {
        // The forced failure lasts for this block only, so the refusal after it is due to the null
        // parent.
        ScopedFailure failing("SHCreateMenuBar");
        EXPECT_FALSE(SHCreateMenuBar(&info));
    }
    info.hwndParent = nullptr;
    EXPECT_FALSE(SHCreateMenuBar(&info));
    EXPECT_EQ(info.hwndMB, nullptr);
}

// The kept frame is written in place: a smaller frame after a larger one, and a larger one
// after it, must keep exactly their own pixels.
TEST_F(ScreenInput, presented_frames_are_kept_without_row_padding_whatever_came_before)
{
    // Three pixels a row, padded to eight bytes.
    std::uint16_t rows[] = {1, 2, 3, 0xEEEE, 4, 5, 6, 0xEEEE};
    screen.present(rows, 8, 3, 2);
    Frame frame = screen.last_frame();
    EXPECT_EQ(frame.pixels, (std::vector<std::uint16_t> {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(screen.presented_count(), 1u);

    std::uint16_t small[] = {7, 8, 0xEEEE, 0xEEEE};
    // The row stride stays at eight bytes while just two pixels, four bytes, belong to the frame;
    // the rest of the row must not be kept.
    screen.present(small, 8, 2, 1);
    frame = screen.last_frame();
    EXPECT_EQ(std::vector<int>({frame.width, frame.height}), std::vector<int>({2, 1}));
    EXPECT_EQ(frame.pixels, (std::vector<std::uint16_t> {7, 8}));

    screen.present(rows, 8, 3, 2);
    EXPECT_EQ(screen.last_frame().pixels, (std::vector<std::uint16_t> {1, 2, 3, 4, 5, 6}));
    // Each present counts, even though the third frame has the same pixels as the first.
    EXPECT_EQ(screen.presented_count(), 3u);
}

// Built on UiTest directly, so that no Screen object exists for the tool to connect to.
TEST_F(UiTest, device_tool_reaches_no_screen_while_no_program_shows_one)
{
    EXPECT_FALSE(send_display_input(InputEvent::stylus(InputKind::stylus_down, 1, 1)));
    EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
    EXPECT_FALSE(fetch_presented_frame());
    EXPECT_FALSE(fetch_presented_count());
}

TEST_F(ScreenInput, device_tool_injects_input_and_reads_the_frame_through_the_socket)
{
    EXPECT_FALSE(fetch_presented_frame()); // Nothing presented yet.
    std::uint16_t rows[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    screen.present(rows, 4, 2, 2);
    ASSERT_TRUE(send_display_input(InputEvent::stylus(InputKind::stylus_down, 40, 50)));
    ASSERT_TRUE(send_display_input(InputEvent::typed(u'\u00e9')));
    auto got = input_seen();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].lParam, MAKELPARAM(40, 50));
    EXPECT_EQ(got[1].wParam, u'\u00e9');
    auto frame = fetch_presented_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixels, screen.last_frame().pixels);
    EXPECT_EQ(fetch_presented_count(), std::optional<std::uint64_t>(1));
    // The same pixels presented again still raise the count.
    screen.present(rows, 4, 2, 2);
    EXPECT_EQ(fetch_presented_count(), std::optional<std::uint64_t>(2));
}

TEST_F(ScreenInput, device_tool_commands_tap_stroke_key_and_screenshot)
{
    std::uint16_t rows[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    screen.present(rows, 4, 2, 2);
    std::ostringstream out, err;
    EXPECT_EQ(run_screen_command({"tap", "3", "4"}, out, err), 0);
    // The last argument is the number of moves: 2 gives one press, two WM_MOUSEMOVE and one
    // release.
    EXPECT_EQ(run_screen_command({"stroke", "0", "0", "10", "20", "2"}, out, err), 0);
    EXPECT_EQ(run_screen_command({"key", "SOFT_LEFT"}, out, err), 0);
    EXPECT_EQ(run_screen_command({"key", "q"}, out, err), 0);
    auto messages = [&] {
        std::vector<UINT> m;
        for (const auto& s : input_seen())
            m.push_back(s.message);
        return m;
    }();
    // The soft key yields only a press and a release, while q also yields a WM_CHAR between the
    // two.
    EXPECT_EQ(messages,
        (std::vector<UINT> {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSEMOVE,
            WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));

    auto file = root / "shot.png";
    EXPECT_EQ(run_screen_command({"screenshot", file.string()}, out, err), 0);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(decode_png(bytes).pixels, screen.last_frame().pixels);

    // Code 2 stands for arguments that cannot be used, such as a missing or non-numeric
    // coordinate, zero stroke steps or an unknown key name. Code 1 stands for a dismiss that is
    // understood but cannot be carried out.
    struct Bad {
        std::vector<std::string> args;
        int code;
    } bad[] = {{{"tap", "1"}, 2}, {{"tap", "x", "1"}, 2}, {{"stroke", "0", "0", "1", "1", "0"}, 2},
        {{"key", "nonsense"}, 2}, {{"dismiss"}, 1}, {{"dismiss", "12345"}, 1}};
    for (const auto& row : bad)
        EXPECT_EQ(run_screen_command(row.args, out, err), row.code) << row.args[0];
}
