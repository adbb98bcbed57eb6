/*
 * Drives the message queue, timers, capture, window lifetime and activation through Win32-style
 * calls, with the test's own thread as the owner of the windows. Work enters as a post, a timer or
 * an invalidated window; a test then takes messages out one by one with PeekMessage or GetMessage,
 * or lets run_until_quit dispatch them and reads the fixture's seen list afterwards. Messages that
 * are sent rather than posted reach seen without any loop running. Some tests bring in a second
 * thread, because the rules differ for callers that do not own the window.
 */
#include "platform/ui/messages.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "support/child_process.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// The quit used to be queued in its turn, so a message posted after it was never dispatched.
TEST_F(UiTest, quit_is_reported_only_after_every_posted_message_even_those_posted_after_it)
{
    HWND window = make_window();
    PostMessage(window, WM_USER + 1, 1, 0);
    PostMessage(window, WM_USER + 2, 2, 0);
    PostQuitMessage(7);
    // The quit is pending by now, yet this message must still be dispatched: the loop sees 1, 2
    // and 3, and only then ends with code 7.
    PostMessage(window, WM_USER + 3, 3, 0);
    run_until_quit();
    EXPECT_EQ(seen_messages(), (std::vector<UINT> {WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    EXPECT_EQ(last_quit_code, 7);
}

TEST_F(UiTest, quit_flag_waits_only_for_messages_the_filter_takes_and_is_cleared_when_removed)
{
    HWND a = make_window();
    HWND b = make_window();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostQuitMessage(2);
    MSG msg;
    // The filter on b leaves out the message waiting for a, so nothing stands before the quit and
    // it is reported at once. PM_NOREMOVE keeps it pending for the GetMessage that follows.
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(GetMessage(&msg, b, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    // The message for a was the last one. A quit flag that GetMessage had failed to clear would
    // show here as a second WM_QUIT.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UiTest, wm_quit_posted_as_a_thread_message_is_taken_in_its_turn)
{
    HWND window = make_window();
    // Unlike PostQuitMessage, this makes WM_QUIT an ordinary queue entry, so it comes out before
    // the message posted after it, and that message can still be read afterwards.
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_QUIT, 4, 0));
    PostMessage(window, WM_USER + 1, 0, 0);
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER + 1u);
}

TEST_F(UiTest, filters_pick_by_window_and_range_but_quit_passes_every_filter)
{
    HWND a = make_window();
    HWND b = make_window();
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(nullptr, WM_USER + 3, 0, 0);

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // A window filter of -1 takes only messages that have no window, so it passes over the older
    // message for a.
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 3u);
    // Only WM_USER + 1 is left, just below this range. The 0, 0 of the next peek means no range at
    // all, so that one finds it.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER + 2, WM_USER + 9, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u); // not removed
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    PostQuitMessage(0);
    // The queue is empty and neither the window nor the range fits WM_QUIT, so FALSE here can only
    // mean that the quit passed both filters.
    EXPECT_EQ(GetMessage(&msg, a, WM_USER + 5, WM_USER + 5), FALSE);
}

TEST_F(UiTest, timer_message_waits_until_the_queue_is_otherwise_empty)
{
    HWND window = make_window();
    SetTimer(window, 9, 1, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The timer is set first and the post and the invalidation follow, so the expected order
    // cannot come from the order of the calls: posted messages go first, then the paint, then the
    // timer.
    PostMessage(window, WM_USER, 0, 0);
    InvalidateRect(window, nullptr, FALSE);

    MSG msg;
    std::vector<UINT> order;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
        order.push_back(msg.message);
        // WM_PAINT comes back for as long as the window has an invalid area, so without this
        // dispatch the third message would be another paint instead of the timer.
        DispatchMessage(&msg); // the default procedure validates the window on WM_PAINT
    }
    EXPECT_EQ(order, (std::vector<UINT> {WM_USER, WM_PAINT, WM_TIMER}));
    EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(UiTest, overdue_timer_periods_coalesce_into_one_message)
{
    HWND window = make_window();
    SetTimer(window, 1, 2, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    // One message stands for all the periods that ended during the sleep, so nothing is left until
    // the next period ends.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
}

// A peek that finds the queue empty looks without its lock: what comes, falls due, is killed,
// validated or goes with its window must show in the very next peek all the same.
TEST_F(UiTest, a_peek_sees_at_once_what_comes_falls_due_or_goes)
{
    HWND window = make_window();
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    // This timer stays set but far from due, so the later peeks must find nothing even though a
    // timer exists. The sleep covers three minimum periods, enough for timer 6 even if its 1 ms is
    // raised to the minimum.
    SetTimer(window, 5, 60'000, nullptr);
    SetTimer(window, 6, 1, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * USER_TIMER_MINIMUM));
    // PM_NOREMOVE leaves the timer due, so KillTimer has to take away a message that a peek has
    // already shown.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 6u);
    EXPECT_TRUE(KillTimer(window, 6));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));

    InvalidateRect(window, nullptr, FALSE);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    ValidateRect(window, nullptr);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));

    // The join makes sure the post is complete before the peek, which may then not miss it.
    std::thread([window] { PostMessage(window, WM_USER + 4, 0, 0); }).join();
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 4u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    PostMessage(window, WM_USER + 5, 0, 0);
    DestroyWindow(window);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A 0 ms timer used to be due at once, every time: a busy loop.
TEST_F(UiTest, zero_period_timer_fires_at_the_minimum_period)
{
    HWND window = make_window();
    // The clock is read before SetTimer, so the measured time can only be longer than the timer's
    // own.
    auto start = std::chrono::steady_clock::now();
    SetTimer(window, 3, 0, nullptr);
    MSG msg;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.message, WM_TIMER);
    }
    // Two messages take two full periods, since the first comes a period after SetTimer and not at
    // once. Only a lower bound holds, as a busy machine may deliver late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * USER_TIMER_MINIMUM));
}

TEST_F(UiTest, get_message_blocks_until_a_timer_falls_due)
{
    HWND window = make_window();
    SetTimer(window, 4, 30, nullptr);
    auto start = std::chrono::steady_clock::now();
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
}

TEST_F(UiTest, post_from_another_thread_wakes_the_loop_and_send_runs_on_the_owner_thread)
{
    HWND window = make_window();
    DWORD ui_thread = GetCurrentThreadId();
    std::atomic<LRESULT> answer {0};
    std::thread other([&] {
        // This blocks the other thread until the owner has run the window procedure inside its
        // loop, so the posts below are queued only after the answer, 77, has come back.
        answer = SendMessage(window, WM_USER + 7, 0, 0);
        PostMessage(window, WM_USER + 8, 0, 0);
        PostQuitMessage(0); // to the other thread's own queue: must not end ours
        PostMessage(window, WM_CLOSE, 0, 0);
    });
    // The loop has to run before the join: the other thread cannot get past its SendMessage while
    // the owner reads no messages.
    run_until_quit();
    other.join();
    EXPECT_EQ(answer.load(), 77);
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& record : seen)
        EXPECT_EQ(record.thread, ui_thread);
    // Had the other thread's quit ended the loop, the window would still exist; it was WM_CLOSE
    // that ended it.
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(UiTest, capture_changes_are_sent_synchronously_to_the_window_losing_it)
{
    HWND a = make_window();
    HWND b = make_window();
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    // The first SetCapture took the capture from no window and so sent nothing. The second told a,
    // with the new holder in lParam; a release has no new holder, so its lParam is 0.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, a);
    EXPECT_EQ(seen[0].message, WM_CAPTURECHANGED);
    EXPECT_EQ(seen[0].lParam, reinterpret_cast<LPARAM>(b));
    ReleaseCapture();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].hwnd, b);
    EXPECT_EQ(seen[1].lParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);

    SetCapture(a);
    DestroyWindow(a); // destroying the capture window loses the capture too
    EXPECT_EQ(GetCapture(), nullptr);
}

// A press while the capture is still held (its release was lost) used to get no release.
TEST_F(UiTest, taking_the_capture_again_tells_the_window_that_holds_it)
{
    HWND window = make_window();
    SetCapture(window);
    // Taking the capture again counts as losing it: the window is told, with itself as the new
    // holder, and still has the capture afterwards.
    EXPECT_EQ(SetCapture(window), window);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hwnd, window);
    EXPECT_EQ(seen[0].message, WM_CAPTURECHANGED);
    EXPECT_EQ(seen[0].lParam, reinterpret_cast<LPARAM>(window));
    EXPECT_EQ(GetCapture(), window);
}

TEST_F(UiTest, destroying_the_capture_window_sends_destroy_then_capture_changed_then_nc_destroy)
{
    record_destroy = true;
    HWND window = make_window();
    SetCapture(window);
    DestroyWindow(window);
    // The capture is given up between the two destroy messages, so WM_NCDESTROY stays the last
    // message the window gets.
    EXPECT_EQ(seen_messages(), (std::vector<UINT> {WM_DESTROY, WM_CAPTURECHANGED, WM_NCDESTROY}));
}

TEST_F(UiTest, owned_popup_is_destroyed_before_its_owner_and_children_after_its_wm_destroy)
{
    record_destroy = true;
    HWND owner = make_window(u"owner");
    // With WS_POPUP the parent argument names an owner, while the WS_CHILD window below gets a
    // true parent. The two relations give different places in the order of destruction.
    HWND popup
        = CreateWindowEx(0, test_class, u"popup", WS_POPUP, 0, 0, 5, 5, owner, nullptr, nullptr, nullptr);
    HWND child
        = CreateWindowEx(0, test_class, u"child", WS_CHILD, 0, 0, 5, 5, owner, nullptr, nullptr, nullptr);
    DestroyWindow(owner);
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& s : seen)
        order.emplace_back(s.hwnd, s.message);
    // The popup is gone completely before the owner hears anything. The child goes between the
    // owner's two messages, so the owner's WM_DESTROY still finds its children alive.
    EXPECT_EQ(order,
        (std::vector<std::pair<HWND, UINT>> {{popup, WM_DESTROY}, {popup, WM_NCDESTROY}, {owner, WM_DESTROY},
            {child, WM_DESTROY}, {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}}));
}

TEST_F(UiTest, messages_posted_to_a_window_are_dropped_when_it_is_destroyed)
{
    HWND gone = make_window();
    HWND stays = make_window();
    PostMessage(gone, WM_USER + 1, 0, 0);
    // This message lies between two for the other window, so the queue must drop single entries
    // and keep what stands among them.
    PostMessage(stays, WM_USER + 2, 0, 0);
    PostMessage(gone, WM_USER + 3, 0, 0);
    DestroyWindow(gone);
    EXPECT_FALSE(PostMessage(gone, WM_USER + 4, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

// DestroyWindow (Windows CE API reference) removes the window's posted messages; WM_QUIT is the
// thread's, not the window's, and one stays, with no window and an lParam of 0, as on the
// device. The host used to drop it with the window's messages, so the loop never ended.
TEST_F(UiTest, wm_quit_posted_to_a_window_that_is_then_destroyed_stays_as_one_thread_quit)
{
    HWND gone = make_window();
    PostMessage(gone, WM_QUIT, 5, 9);
    PostMessage(gone, WM_USER + 1, 0, 0);
    // Two quits surround an ordinary message. The first one's code, 5, is the one kept, with its
    // lParam of 9 turned to 0; the second quit and the ordinary message are gone.
    PostMessage(gone, WM_QUIT, 6, 0);
    DestroyWindow(gone);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(msg.lParam, 0);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

// PeekMessage (Windows CE API reference) fails with ERROR_INVALID_WINDOW_HANDLE for a filter on
// a window that is not one, as GetMessage does; the host used to look and find nothing.
TEST_F(UiTest, peek_message_filtered_on_a_destroyed_window_fails_with_invalid_window_handle)
{
    HWND gone = make_window();
    DestroyWindow(gone);
    // PeekMessage returns FALSE for an empty queue too, so only the error code tells a failure
    // apart, and it must not be left over from an earlier call.
    SetLastError(0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, gone, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// GetMessage filtered on a window that is gone used to wait for ever.
TEST_F(UiTest, get_message_filtered_on_a_destroyed_window_fails_with_invalid_window_handle)
{
    HWND gone = make_window();
    DestroyWindow(gone);
    MSG msg;
    // The failure value is nonzero, so a loop that tests only for FALSE would take it for a
    // message.
    EXPECT_EQ(GetMessage(&msg, gone, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(UiTest, destroying_a_window_of_another_thread_fails_with_access_denied)
{
    HWND window = make_window();
    // Both start with values other than the expected ones, so the checks pass only if the thread
    // has written them.
    BOOL destroyed = TRUE;
    DWORD error = 0;
    std::thread([&] {
        destroyed = DestroyWindow(window);
        // The last error belongs to the thread that made the call, so it has to be read here and
        // carried out.
        error = GetLastError();
    }).join();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(UiTest, input_keeps_the_time_it_was_posted_with)
{
    HWND window = make_window();
    post_message_at(window, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 20), 123456);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.time, 123456u);
    EXPECT_EQ(LOWORD(msg.lParam), 10);
    EXPECT_EQ(HIWORD(msg.lParam), 20);
}

TEST_F(UiTest, windows_report_class_title_parent_and_visibility)
{
    HWND top = make_window(u"Main title", WS_VISIBLE);
    HWND child
        = CreateWindowEx(0, test_class, u"child", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    char16_t text[64];
    EXPECT_EQ(GetClassName(top, text, 64), static_cast<int>(std::u16string_view(test_class).size()));
    EXPECT_EQ(std::u16string(text), test_class);
    // A buffer of 5 holds four characters and the terminating null, so "Main title" is cut to
    // "Main" and the result is 4, not the length of the title.
    EXPECT_EQ(GetWindowText(top, text, 5), 4);
    EXPECT_EQ(std::u16string(text), u"Main");
    EXPECT_EQ(GetParent(child), top);
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_FALSE(IsWindowVisible(child));

    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(child)); // children go with their parent
    EXPECT_EQ(GetParent(child), nullptr);
    // GetParent also returns null for a window that has no parent; the error code shows that the
    // handle itself is no longer valid.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(UiTest, create_fails_for_an_unknown_class_and_when_wm_create_refuses)
{
    EXPECT_EQ(
        CreateWindowEx(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    refuse_create = true;
    EXPECT_EQ(make_window(), nullptr);
    WNDCLASS again;
    again.lpszClassName = test_class;
    // The fixture's class is registered already, so a second registration under the same name
    // returns 0.
    EXPECT_EQ(RegisterClass(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

TEST_F(UiTest, set_foreground_window_activates_the_new_window_and_deactivates_the_old)
{
    HWND a = make_window(u"a", WS_VISIBLE);
    HWND b = make_window(u"b", WS_VISIBLE);
    EXPECT_EQ(GetForegroundWindow(), b); // the newest visible window is in front
    // Drops whatever creating the two windows recorded, so the two messages counted below belong
    // to the switch alone: first b is deactivated, then a is activated.
    seen.clear();
    SetForegroundWindow(a);
    EXPECT_EQ(GetForegroundWindow(), a);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, b);
    EXPECT_EQ(seen[0].wParam, WA_INACTIVE);
    EXPECT_EQ(seen[1].hwnd, a);
    EXPECT_EQ(seen[1].wParam, WA_ACTIVE);

    std::vector<HWND> order;
    EnumWindows(
        [](HWND hwnd, LPARAM param) {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&order));
    ASSERT_GE(order.size(), 2u);
    // EnumWindows walks from the top down, so activating a must also have moved it above b, which
    // was created later.
    EXPECT_EQ(order[0], a);
    EXPECT_EQ(order[1], b);
    EXPECT_EQ(FindWindow(test_class, u"B"), b);
}

TEST_F(UiTest, a_new_window_goes_on_top_of_the_z_order_even_when_hidden)
{
    HWND shown = make_window(u"shown", WS_VISIBLE);
    HWND hidden = make_window(u"hidden");
    std::vector<HWND> order;
    EnumWindows(
        [](HWND hwnd, LPARAM param) {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&order));
    // The count is a lower bound and only the front two are compared, so further top-level windows
    // below them do not matter.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], hidden);
    EXPECT_EQ(order[1], shown);
    EXPECT_EQ(GetForegroundWindow(), shown); // a hidden window is never in front
}

TEST_F(UiTest, set_foreground_window_of_null_fails_with_invalid_window_handle)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetForegroundWindow(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Titles and class names compare under the same folding as file and registry names, which
// covers the letters beyond ASCII too.
TEST_F(UiTest, find_window_matches_titles_without_case_beyond_ascii)
{
    HWND window = make_window(u"\u00C9cran \u0416", WS_VISIBLE);
    EXPECT_EQ(FindWindow(nullptr, u"\u00E9CRAN \u0436"), window);
    // Folding changes case only: a plain e does not match the accented one.
    EXPECT_EQ(FindWindow(nullptr, u"ecran \u0436"), nullptr);
}

// Guards a data race: other threads read a window's title, visibility and place while its
// owner changes them (the ThreadSanitizer build reports any unguarded access).
TEST_F(UiTest, other_threads_read_a_window_while_its_owner_changes_it)
{
    HWND window = make_window(u"first", WS_VISIBLE);
    HWND other_window = make_window(u"other", WS_VISIBLE);
    std::atomic<bool> stop {false};
    // Counts titles that are neither of the two the owner sets, which is what a read in the middle
    // of a change would give.
    std::atomic<int> torn {0};
    auto reader = [&] {
        while (!stop) {
            char16_t text[32];
            int length = GetWindowText(window, text, 32);
            std::u16string title(text, static_cast<std::size_t>(length));
            if (title != u"first" && title != u"second title")
                ++torn;
            IsWindowVisible(window);
            IsIconic(window);
            RECT rect;
            GetClientRect(window, &rect);
            EnumWindows([](HWND, LPARAM) { return TRUE; }, 0);
            GetForegroundWindow();
        }
    };
    std::thread readers[] = {std::thread(reader), std::thread(reader)};
    for (int i = 0; i < 200; ++i) {
        // Pass 0 sets the longer title and the passes then alternate. The remainders by 3 and 7
        // run out of step with that, so title, visibility and width (10 to 16) meet in changing
        // combinations.
        SetWindowText(window, i % 2 ? u"first" : u"second title");
        ShowWindow(window, i % 3 ? SW_SHOW : SW_HIDE);
        MoveWindow(window, 0, 0, 10 + i % 7, 10, FALSE);
        SetForegroundWindow(i % 2 ? window : other_window);
    }
    // The readers loop until they see this, so it must be set before the joins or those would
    // never return.
    stop = true;
    for (auto& thread : readers)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
}

// The process id is kept after the first call; a child made by fork must report its own, or it
// would take its own windows for another process's.
TEST_F(UiTest, child_made_by_fork_reports_its_own_process_id)
{
    // Besides checking the parent, this call gets its id kept before the fork; without it the
    // child would have no old value to report by mistake.
    ASSERT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    EXPECT_EQ(test_support::failure_in_child([] {
        return GetCurrentProcessId() == static_cast<DWORD>(getpid()) ? "" : "the parent's id";
    }),
        "");
}

} // namespace
