#include "platform/device_root.h"
#include "platform/display/display_server.h"
#include "platform/display/screen.h"
#include "platform/ui/ui_test_support.h"
#include "platform/unix_socket.h"

#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

class ScreenServerLoad : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = make_window(u"main", WS_VISIBLE);
        screen.set_input_window(window);
    }

    HWND window = nullptr;
    Screen screen {BackendKind::headless};
};

// Whether the server closed the connection (or reset it).
bool closed_by_server(int fd)
{
    pollfd p {fd, POLLIN, 0};
    char byte = 0;
    return poll(&p, 1, 0) == 1 && recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

} // namespace

// A client that sent a byte every 1.5 s held the screen's server for as long as it liked, and
// every tap of the device tool failed meanwhile; now taps go through at once and the
// trickling client is closed when its time for the request is up, however often it sends.
TEST_F(ScreenServerLoad, trickling_client_neither_holds_up_taps_nor_outlasts_its_request_time)
{
    UniqueFd slow = connect_unix(SocketKind::stream, runtime_dir() / "display", 1000);
    ASSERT_TRUE(slow.valid());
    auto start = Clock::now();
    bool closed = false;
    int taps = 0;
    while (!closed && Clock::now() - start < std::chrono::seconds(5)) {
        char byte = 1;
        closed = send(slow.get(), &byte, 1, MSG_NOSIGNAL) != 1 || closed_by_server(slow.get());
        auto tap_start = Clock::now();
        EXPECT_TRUE(send_display_input(InputEvent::stylus(InputKind::stylus_down, 5, 6)));
        EXPECT_LT(Clock::now() - tap_start, std::chrono::milliseconds(500));
        ++taps;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        closed = closed || closed_by_server(slow.get());
    }
    auto lasted = Clock::now() - start;
    EXPECT_TRUE(closed);
    EXPECT_GE(lasted, std::chrono::milliseconds(1900));
    EXPECT_LT(lasted, std::chrono::milliseconds(3900));
    EXPECT_GT(taps, 4);
}

TEST_F(ScreenServerLoad, many_open_connections_give_way_to_a_new_tap)
{
    std::vector<UniqueFd> idle;
    for (int i = 0; i < 100; ++i)
        idle.push_back(connect_unix(SocketKind::stream, runtime_dir() / "display", 1000));
    EXPECT_TRUE(send_display_input(InputEvent::stylus(InputKind::stylus_down, 5, 6)));
    std::uint16_t pixels[] = {0x1234, 0x5678};
    screen.present(pixels, 4, 2, 1);
    auto frame = fetch_presented_frame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixels, (std::vector<std::uint16_t> {0x1234, 0x5678}));
}
