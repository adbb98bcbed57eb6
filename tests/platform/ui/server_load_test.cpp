#include "platform/device_root.h"
#include "platform/ui/messages.h"
#include "platform/ui/ui_test_support.h"
#include "platform/ui/window.h"
#include "platform/unix_socket.h"
#include "support/role_process.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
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
