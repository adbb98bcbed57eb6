#include "platform/device_root.h"
#include "platform/ui/messages.h"
#include "platform/ui/top_level_window.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "platform/unix_socket.h"
#include "support/role_process.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr const char16_t* loaded_class = u"LoadedReceiver";

int copies_received = 0;

LRESULT loaded_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        ++copies_received;
        return static_cast<LRESULT>(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->cbData);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int thread_count()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

std::filesystem::path own_window_socket()
{
    return runtime_dir() / ("ui-" + std::to_string(getpid()) + ".sock");
}

// The wire form of a request and its answer, as a client of another process sends them.
struct WireRequest {
    std::uint32_t kind = 3; // WM_COPYDATA with its bytes
    std::uint32_t message = WM_COPYDATA;
    std::uint64_t hwnd = 0;
    std::uint64_t wparam = 0;
    std::int64_t data = 0;
};

struct Reply {
    std::int64_t result;
    std::uint32_t delivered;
    std::uint32_t error;
};

std::vector<char> copy_data_request(HWND window, std::size_t size)
{
    WireRequest header;
    header.hwnd = reinterpret_cast<std::uintptr_t>(window);
    std::vector<char> packet(sizeof header + size, 'w');
    std::memcpy(packet.data(), &header, sizeof header);
    return packet;
}

bool pump_until(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG msg;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        if (wait_for_message(10))
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&msg);
    }
    return condition();
}

class ServerLoad : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        copies_received = 0;
        WNDCLASS wc;
        wc.lpfnWndProc = loaded_proc;
        wc.lpszClassName = loaded_class;
        RegisterClass(&wc);
        window = CreateWindowEx(
            0, loaded_class, u"loaded", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        created.push_back(window);
    }

    HWND window = nullptr;
};

} // namespace

// A thousand idle connections once took a thread each, and a process limit made the program
// abort; now they take no thread, and the longest idle give way to new clients.
TEST_F(ServerLoad, a_thousand_idle_connections_take_no_thread_and_senders_are_still_served)
{
    ASSERT_NE(window, nullptr);
    int threads_before = thread_count();
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 1000; ++i) {
        UniqueFd fd = connect_seqpacket(own_window_socket(), 1000);
        if (fd.valid())
            idle.push_back(std::move(fd));
    }
    EXPECT_GT(idle.size(), 900u);
    EXPECT_LE(thread_count(), threads_before);

    test_support::RoleProcess child("send_three_words", root);
    EXPECT_TRUE(pump_until([] { return copies_received == 3; }));
    EXPECT_EQ(child.wait(), 0);
    EXPECT_LE(thread_count(), threads_before);
}

TEST_F(ServerLoad, malformed_and_oversized_requests_cost_their_client_nothing_but_an_error)
{
    ASSERT_NE(window, nullptr);
    UniqueFd fd = connect_seqpacket(own_window_socket(), 1000);
    ASSERT_TRUE(fd.valid());
    std::vector<char> too_long(max_copy_data_bytes + 64, 'x');
    for (std::size_t size : {std::size_t {3}, too_long.size()}) {
        ASSERT_EQ(send(fd.get(), too_long.data(), size, MSG_NOSIGNAL), static_cast<ssize_t>(size));
        Reply reply {};
        ASSERT_EQ(recv(fd.get(), &reply, sizeof reply, 0), static_cast<ssize_t>(sizeof reply)) << size;
        EXPECT_EQ(reply.delivered, 0u);
        EXPECT_EQ(reply.error, ERROR_INVALID_PARAMETER);
    }

    test_support::RoleProcess child("send_three_words", root);
    EXPECT_TRUE(pump_until([] { return copies_received == 3; }));
    EXPECT_EQ(child.wait(), 0);
}

// A client may send its next request before the answer to the one in flight: that request
// waits unread until the answer has gone, and is then served in its turn rather than lost.
TEST_F(ServerLoad, request_sent_while_another_is_in_flight_is_served_after_its_answer)
{
    ASSERT_NE(window, nullptr);
    UniqueFd fd = connect_seqpacket(own_window_socket(), 1000);
    ASSERT_TRUE(fd.valid());
    set_io_timeouts(fd.get(), 5000);
    for (std::size_t size : {3, 5}) {
        std::vector<char> packet = copy_data_request(window, size);
        ASSERT_EQ(
            send(fd.get(), packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()));
    }
    EXPECT_TRUE(pump_until([] { return copies_received == 2; }));
    for (std::int64_t size : {3, 5}) {
        Reply reply {};
        ASSERT_EQ(recv(fd.get(), &reply, sizeof reply, 0), static_cast<ssize_t>(sizeof reply));
        EXPECT_EQ(reply.delivered, 1u);
        EXPECT_EQ(reply.result, size);
    }
}

namespace {

std::vector<char> copy_data_request(HWND window, std::string_view bytes)
{
    std::vector<char> packet = copy_data_request(window, bytes.size());
    std::memcpy(packet.data() + sizeof(WireRequest), bytes.data(), bytes.size());
    return packet;
}

bool send_packet(int fd, const std::vector<char>& packet)
{
    return send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size());
}

Reply receive_reply(int fd)
{
    Reply reply {};
    if (recv(fd, &reply, sizeof reply, 0) != static_cast<ssize_t>(sizeof reply))
        return Reply {-1, 0, 0};
    return reply;
}

} // namespace

// A window's thread serves only so many connections itself; the ones past that are still
// served, through the loop, for every request they send.
TEST_F(ServerLoad, connections_past_what_a_thread_takes_over_are_still_served)
{
    ASSERT_NE(window, nullptr);
    std::vector<UniqueFd> clients;
    for (int i = 0; i < 70; ++i) {
        UniqueFd fd = connect_seqpacket(own_window_socket(), 1000);
        ASSERT_TRUE(fd.valid());
        set_io_timeouts(fd.get(), 5000);
        ASSERT_TRUE(send_packet(fd.get(), copy_data_request(window, 3)));
        ASSERT_TRUE(pump_until([&] { return copies_received == i + 1; }));
        EXPECT_EQ(receive_reply(fd.get()).result, 3);
        clients.push_back(std::move(fd));
    }
    for (auto& fd : clients)
        ASSERT_TRUE(send_packet(fd.get(), copy_data_request(window, 5)));
    EXPECT_TRUE(pump_until([] { return copies_received == 140; }));
    for (auto& fd : clients) {
        Reply reply = receive_reply(fd.get());
        EXPECT_EQ(reply.delivered, 1u);
        EXPECT_EQ(reply.result, 5);
    }
}

namespace {

struct Nesting {
    int outer_fd = -1;
    int inner_fd = -1;
    HWND window = nullptr;
    std::vector<std::string> words; // in the order the procedure saw them
    bool outer_running = false;
    bool outer_intact = false;
    bool second_during_outer = false;
};
Nesting nesting;

// On "outer" it has another client send "inner" and reads messages until that has come, as a
// procedure that waits inside itself does; its own bytes must be as they were.
LRESULT nesting_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProc(hwnd, message, wParam, lParam);
    auto* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::string word(static_cast<const char*>(record->lpData), record->cbData);
    nesting.words.push_back(word);
    if (word == "second" && nesting.outer_running)
        nesting.second_during_outer = true;
    if (word == "outer") {
        nesting.outer_running = true;
        send_packet(nesting.inner_fd, copy_data_request(nesting.window, "inner"));
        pump_until([] { return nesting.words.back() == "inner"; });
        nesting.outer_intact
            = std::string(static_cast<const char*>(record->lpData), record->cbData) == "outer";
        nesting.outer_running = false;
    }
    return static_cast<LRESULT>(record->cbData);
}

} // namespace

// Requests served while a procedure waits inside itself once shared the receive buffer with
// the request that procedure was running; and its own connection must wait for its answer.
TEST_F(ServerLoad, request_served_inside_a_procedure_leaves_its_bytes_and_its_connection_alone)
{
    nesting = {};
    nesting.window = make_top_level(u"NestingReceiver", u"", nesting_proc);
    ASSERT_NE(nesting.window, nullptr);
    created.push_back(nesting.window);
    UniqueFd outer = connect_seqpacket(own_window_socket(), 1000);
    UniqueFd inner = connect_seqpacket(own_window_socket(), 1000);
    ASSERT_TRUE(outer.valid() && inner.valid());
    nesting.outer_fd = outer.get();
    nesting.inner_fd = inner.get();
    for (int fd : {outer.get(), inner.get()}) {
        set_io_timeouts(fd, 5000);
        ASSERT_TRUE(send_packet(fd, copy_data_request(nesting.window, "warm")));
    }
    ASSERT_TRUE(pump_until([] { return nesting.words.size() == 2; }));
    for (int fd : {outer.get(), inner.get()})
        EXPECT_EQ(receive_reply(fd).result, 4);

    ASSERT_TRUE(send_packet(outer.get(), copy_data_request(nesting.window, "outer")));
    ASSERT_TRUE(send_packet(outer.get(), copy_data_request(nesting.window, "second")));
    EXPECT_TRUE(pump_until([] { return nesting.words.back() == "second"; }));
    EXPECT_EQ(nesting.words, (std::vector<std::string> {"warm", "warm", "outer", "inner", "second"}));
    EXPECT_TRUE(nesting.outer_intact);
    EXPECT_FALSE(nesting.second_during_outer);
    EXPECT_EQ(receive_reply(inner.get()).result, 5);
    EXPECT_EQ(receive_reply(outer.get()).result, 5);
    EXPECT_EQ(receive_reply(outer.get()).result, 6);
}

namespace {

int busy_first_copies = 0;
bool busy_first_posted = false;
std::atomic<int> busy_second_copies {0};

LRESULT busy_first_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 1)
        busy_first_posted = true;
    if (message != WM_COPYDATA)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ++busy_first_copies;
    return static_cast<LRESULT>(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->cbData);
}

LRESULT busy_second_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        PostQuitMessage(0);
    if (message != WM_COPYDATA)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ++busy_second_copies;
    return static_cast<LRESULT>(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->cbData);
}

} // namespace

// A window's thread that is busy holds up neither the windows of its process's other threads
// nor a post to its own window: the post is queued at once and read when the thread is back.
TEST_F(ServerLoad, busy_thread_holds_up_neither_another_threads_window_nor_a_post)
{
    busy_first_copies = 0;
    busy_first_posted = false;
    busy_second_copies = 0;
    HWND first = make_top_level(u"BusyFirst", u"", busy_first_proc);
    ASSERT_NE(first, nullptr);
    created.push_back(first);
    std::atomic<HWND> second = nullptr;
    std::thread other([&] {
        second = make_top_level(u"BusySecond", u"", busy_second_proc);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0))
            DispatchMessage(&msg);
        DestroyWindow(second);
    });
    while (!second)
        std::this_thread::yield();

    test_support::RoleProcess child("send_past_a_busy_thread", root);
    ASSERT_TRUE(pump_until([] { return busy_first_copies == 1; }));
    // This thread reads nothing more until the child is done.
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(busy_second_copies.load(), 2);
    EXPECT_TRUE(pump_until([] { return busy_first_posted; }));
    PostMessage(second, WM_CLOSE, 0, 0);
    other.join();
}
