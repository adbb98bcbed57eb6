/*
 * Runs windows, named mutexes, message queues and power notices, most of them between this process
 * and a child. RoleProcess starts a child with the name of a role and a device root, and the two
 * meet there through window classes, mutex and queue names, or a marker file that shows the child
 * is ready. Window procedures write what they receive into one global record, which the set-up
 * clears. A case whose child sends to a window here must pump messages before it waits for the
 * child, as this thread's loop answers the send.
 */
#include "platform/display/display_server.h"
#include "platform/display/screen.h"
#include "platform/ipc/msg_queue.h"
#include "platform/ipc/power.h"
#include "platform/ipc/queue_options.h"
#include "platform/sync/wait.h"
#include "platform/ui/named_mutex.h"
#include "platform/ui/top_level_window.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "support/eventually.h"
#include "support/role_process.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

namespace {

constexpr const char16_t* receiver_class = u"FacettoClass_Corvane";

// What a window procedure saw of WM_COPYDATA. The receiving procedure fills all four fields, the
// asking one only the count.
struct Received {
    DWORD thread = 0;
    ULONG_PTR data = 0;
    std::u16string word;
    int count = 0;
};
Received received;

class CrossProcessTest : public UiTest {
protected:
    // Cases may share one process: what one received must not count for the next.
    void SetUp() override
    {
        UiTest::SetUp();
        received = {};
    }
};

LRESULT receiver_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        received.thread = GetCurrentThreadId();
        received.data = record->dwData;
        // The size is in bytes, so 14 bytes give the seven units of "lockoff". The text is copied
        // because the sender's data may be used only while the message is being handled.
        received.word.assign(static_cast<const char16_t*>(record->lpData), record->cbData / 2);
        ++received.count;
        return 42;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs the loop until the condition holds or a few seconds pass.
bool pump_until(const std::function<bool()>& condition)
{
    // The limit is ten seconds. It is checked between batches of messages, so a slow window
    // procedure can overrun it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG msg;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        // The loop needs this wait to return even when no message comes, so that the condition and
        // the clock are looked at again.
        if (wait_for_message(10))
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
    }
    // Asked once more, so that a condition met by the last messages counts even when the time has
    // run out.
    return condition();
}

TEST_F(CrossProcessTest, copy_data_from_another_process_runs_the_window_procedure_on_the_ui_thread)
{
    HWND window = make_top_level(receiver_class, u"Corvane", receiver_proc);
    ASSERT_NE(window, nullptr);
    test_support::RoleProcess child("send_copy_data", root);
    ASSERT_TRUE(pump_until([&] { return !IsWindow(window); })); // the child's WM_CLOSE destroys it
    // Waiting for the child before pumping would block the thread that has to answer its sends,
    // and neither would go on.
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(received.count, 1); // the oversized payload never arrived
    EXPECT_EQ(received.word, u"lockoff");
    EXPECT_EQ(received.data, 0u);
    EXPECT_EQ(received.thread, GetCurrentThreadId());
}

// Answers one WM_COPYDATA by sending another to the window "Answering" before it returns, so the
// first sender must serve a send while its own is still open. The reply is one more than the
// nested answer, which ties it to that answer having come back.
LRESULT asking_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        COPYDATASTRUCT back {2, 0, nullptr};
        LRESULT answer
            = SendMessage(FindWindow(u"Answering", nullptr), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&back));
        // Counted only after the nested send has returned, so a count of 2 means two full
        // exchanges.
        ++received.count;
        return answer + 1;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(CrossProcessTest, process_waiting_for_its_send_still_answers_a_send_to_itself)
{
    HWND window = make_top_level(u"Asking", u"", asking_proc);
    ASSERT_NE(window, nullptr);
    test_support::RoleProcess child("send_while_answering", root);
    ASSERT_TRUE(pump_until([&] { return received.count == 2; }));
    EXPECT_EQ(child.wait(), 0);
    DestroyWindow(window);
}

TEST_F(CrossProcessTest, windows_of_another_process_are_listed_in_front_and_vanish_when_it_dies)
{
    HWND mine = make_window(u"mine", WS_VISIBLE);
    test_support::RoleProcess child("show_window_and_wait", root);
    HWND theirs = nullptr;
    // The names are in lower case here and capitalised in other look-ups of the same role's
    // window, so class and title must match without regard to case.
    ASSERT_TRUE(
        test_support::eventually([&] { return (theirs = FindWindow(u"dialog", u"corvane")) != nullptr; }));
    EXPECT_EQ(GetForegroundWindow(), theirs);
    DWORD pid = 0;
    GetWindowThreadProcessId(theirs, &pid);
    EXPECT_EQ(pid, static_cast<DWORD>(child.id()));
    EXPECT_TRUE(SetForegroundWindow(mine));
    EXPECT_EQ(GetForegroundWindow(), mine);
    EXPECT_TRUE(SetForegroundWindow(theirs)); // asks the other process to bring it forward
    // The other process brings its window forward in its own time, so the change is waited for.
    EXPECT_TRUE(test_support::eventually([&] { return GetForegroundWindow() == theirs; }));

    // A killed process gets no chance to destroy its windows, yet the next calls must treat them
    // as gone at once.
    child.kill();
    EXPECT_FALSE(IsWindow(theirs));
    EXPECT_EQ(FindWindow(u"Dialog", nullptr), nullptr);
    EXPECT_EQ(GetForegroundWindow(), mine);
}

// A look-up keeps what it read of the other processes' tables until the table changes; it must
// still answer as a fresh read would at every step, for windows of this process and of another,
// whether they go by a change of the table or with a process killed outright.
TEST_F(CrossProcessTest, find_window_answers_as_a_fresh_look_up_while_windows_come_and_go)
{
    // Asked twice, so that the second answer can come from what the first one kept. A kept "not
    // found" must then give way once the child's window appears.
    EXPECT_EQ(FindWindow(u"Dialog", u"Corvane"), nullptr);
    EXPECT_EQ(FindWindow(u"Dialog", u"Corvane"), nullptr);
    {
        test_support::RoleProcess child("show_window_and_wait", root);
        HWND theirs = nullptr;
        ASSERT_TRUE(test_support::eventually(
            [&] { return (theirs = FindWindow(u"Dialog", u"Corvane")) != nullptr; }));

        HWND mine = make_window(u"mine");
        EXPECT_EQ(FindWindow(test_class, u"mine"), mine);
        SetWindowText(mine, u"renamed");
        EXPECT_EQ(FindWindow(test_class, u"mine"), nullptr);
        EXPECT_EQ(FindWindow(test_class, u"renamed"), mine);
        EXPECT_EQ(FindWindow(u"Dialog", u"Corvane"), theirs);
        DestroyWindow(mine);
        EXPECT_EQ(FindWindow(test_class, u"renamed"), nullptr);

        // A posted close lets the child destroy its window in the ordinary way, unlike the kill
        // further down.
        ASSERT_TRUE(PostMessage(theirs, WM_CLOSE, 0, 0));
        EXPECT_TRUE(test_support::eventually([] { return FindWindow(u"Dialog", u"Corvane") == nullptr; }));
        EXPECT_FALSE(IsWindow(theirs));
    }
    test_support::RoleProcess again("show_window_and_wait", root);
    HWND theirs = nullptr;
    ASSERT_TRUE(
        test_support::eventually([&] { return (theirs = FindWindow(u"Dialog", u"Corvane")) != nullptr; }));
    // Looked up again right before the kill, so that the answer after it cannot simply repeat a
    // kept one.
    EXPECT_EQ(FindWindow(u"Dialog", u"Corvane"), theirs);
    again.kill();
    EXPECT_EQ(FindWindow(u"Dialog", u"Corvane"), nullptr);
    EXPECT_EQ(GetWindowTextLength(theirs), 0);
}

// A holder's death used to hand the mutex on as WAIT_OBJECT_0, and a name another process
// held did not count as existing.
TEST_F(
    CrossProcessTest, named_mutex_serialises_processes_and_is_abandoned_to_the_next_wait_when_its_holder_dies)
{
    test_support::RoleProcess child("hold_mutex", root);
    // The marker file shows that the child holds the mutex. Without this wait, this process could
    // create the name first and find it free.
    ASSERT_TRUE(test_support::eventually([&] { return std::filesystem::exists(root / "holding"); }));
    HANDLE mutex = CreateMutex(nullptr, FALSE, u"FacettoClass_Corvane");
    ASSERT_NE(mutex, nullptr);
    // The call returns a handle whether or not the name exists; only the last error tells the two
    // apart, so it is read before another call can change it.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 50), WAIT_TIMEOUT);
    std::atomic<bool> taken {false};
    std::thread waiter([&] {
        HANDLE again = CreateMutex(nullptr, FALSE, u"FacettoClass_Corvane");
        taken = WaitForSingleObject(again, INFINITE) == WAIT_ABANDONED;
        // Ownership belongs to the thread. Ending without this release would abandon the mutex a
        // second time, and the main thread's wait would not get WAIT_OBJECT_0.
        ReleaseMutex(again);
        CloseHandle(again);
    });
    // Gives the waiter time to reach its wait, so that the check after it shows a thread held back
    // rather than one not yet started.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(taken);
    child.kill();
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // its holder may take it again
    // Two waits by the owner need two releases; a third has nothing left to release and fails with
    // ERROR_NOT_OWNER.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

// Once no process has the name open, the mutex is gone with its abandonment: the next one
// made under the name is new.
TEST_F(CrossProcessTest, mutex_held_by_a_process_that_died_alone_with_it_is_made_anew)
{
    {
        test_support::RoleProcess child("hold_mutex", root);
        ASSERT_TRUE(test_support::eventually([&] { return std::filesystem::exists(root / "holding"); }));
        // Killed while this process has no handle to the name, so nothing keeps the abandoned
        // mutex alive.
        child.kill();
    }
    HANDLE mutex = CreateMutex(nullptr, FALSE, u"FacettoClass_Corvane");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // WAIT_OBJECT_0 rather than WAIT_ABANDONED shows that nothing of the dead holder is left.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST_F(CrossProcessTest, eleventh_write_to_a_reader_that_does_not_read_fails_after_one_second)
{
    test_support::RoleProcess child("idle_reader", root);
    ASSERT_TRUE(test_support::eventually([&] { return std::filesystem::exists(root / "reading"); }));
    auto o = test_queue_options(FALSE);
    HANDLE writer = CreateMsgQueue(u"Hemlo/Corvane", &o);
    BYTE code = 16;
    // Ten one-byte records are taken though nobody reads. The eleventh finds no room and must use
    // up its limit of 1000 ms.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(WriteMsgQueue(writer, &code, 1, 1000, 0)) << i;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteMsgQueue(writer, &code, 1, 1000, 0));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::milliseconds(2500));

    // Once the reader is gone its socket is stale: writes fail at once and a new reader
    // takes the name over.
    child.kill();
    start = std::chrono::steady_clock::now();
    // The limit is again 1000 ms, so an end within 200 ms shows that the write did not wait for
    // room.
    EXPECT_FALSE(WriteMsgQueue(writer, &code, 1, 1000, 0));
    EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    auto r = test_queue_options(TRUE);
    HANDLE reader = CreateMsgQueue(u"Hemlo/Corvane", &r);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(WriteMsgQueue(writer, &code, 1, 1000, 0));
    CloseMsgQueue(reader);
    CloseMsgQueue(writer);
}

TEST_F(CrossProcessTest, power_changes_reach_registered_queues_as_broadcast_records)
{
    auto r = test_queue_options(TRUE);
    HANDLE reader = CreateMsgQueue(u"Hemlo/Corvane", &r);
    HANDLE registration = RequestPowerNotifications(reader, POWER_NOTIFY_ALL);
    ASSERT_NE(registration, nullptr);
    // The result is 1 with one queue registered, and 0 further down once the registration is
    // stopped.
    EXPECT_EQ(set_power_state(PowerState::display_off), 1);
    EXPECT_EQ(current_power_state(), PowerState::display_off);

    char buffer[536];
    DWORD read = 0, flags = 0;
    ASSERT_TRUE(ReadMsgQueue(reader, buffer, sizeof buffer, &read, 1000, &flags));
    POWER_BROADCAST head;
    ASSERT_GE(read, 16u);
    std::memcpy(&head, buffer, sizeof head);
    EXPECT_EQ(head.Message, PBT_TRANSITION);
    EXPECT_EQ(head.Flags, POWER_STATE_UNATTENDED);
    // Length counts the bytes of the state's name that follow the head. The name is then read up
    // to its terminator, so the record has to carry one.
    EXPECT_EQ(read, sizeof head + head.Length);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer + sizeof head)), u"unattended");

    EXPECT_TRUE(StopPowerNotifications(registration));
    EXPECT_EQ(set_power_state(PowerState::resume), 0);
    CloseMsgQueue(reader);

    PowerPolicyNotify(PPN_UNATTENDEDMODE, 1);
    PowerPolicyNotify(PPN_UNATTENDEDMODE, 1);
    PowerPolicyNotify(PPN_UNATTENDEDMODE, 0);
    // Requests for and against are counted apart and do not cancel out.
    EXPECT_EQ(unattended_requests().on, 2);
    EXPECT_EQ(unattended_requests().off, 1);
}

} // namespace

// A test binary run whole is one process whose cases each point it at a root of their own:
// what it serves and locks must move with it.
TEST_F(CrossProcessTest, window_table_screen_and_named_mutexes_follow_the_process_to_another_root)
{
    make_window(u"on the first root", WS_VISIBLE);
    HANDLE first_mutex = CreateMutex(nullptr, TRUE, u"Moving");
    Screen screen {BackendKind::headless};
    std::vector<std::uint16_t> pixels(2 * 2, 0x1234);
    screen.present(pixels.data(), 4, 2, 2);
    ASSERT_TRUE(fetch_presented_frame());
    {
        test_support::TempDeviceRoot second;

        HANDLE second_mutex = CreateMutex(nullptr, FALSE, u"Moving");
        EXPECT_NE(GetLastError(), ERROR_ALREADY_EXISTS);
        // This thread holds the first mutex and could take it again, so only a wait on another
        // thread proves that the second is a different one.
        std::thread([&] { EXPECT_EQ(WaitForSingleObject(second_mutex, 0), WAIT_OBJECT_0); }).join();

        // One pixel wide instead of two, so the frame fetched next cannot be mistaken for the one
        // presented on the first root.
        screen.present(pixels.data(), 4, 1, 2);
        auto frame = fetch_presented_frame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 1);

        HWND moved = make_top_level(u"MovedRoot", u"", DefWindowProc);
        // The child gets the second root's path, so it can reach the window only if the window
        // table moved there too.
        test_support::RoleProcess child("close_moved_window", second.path());
        EXPECT_TRUE(pump_until([&] { return !IsWindow(moved); }));
        EXPECT_EQ(child.wait(), 0);
        CloseHandle(second_mutex);
    }
    ReleaseMutex(first_mutex);
    CloseHandle(first_mutex);
}
