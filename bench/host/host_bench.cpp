// Host runtime costs, each beside a reference measured in the same run:
// - one-byte queue write to read, against a raw datagram over a socket pair;
// - WM_COPYDATA to another process's window and back, against a raw socket round trip to
//   the same process over one kept-open connection, and against the same round trip with
//   the answer handed to a second thread, as the socket loop hands the first request of a
//   connection to a window's thread (the window's thread reads the later ones itself);
// - PostMessage to dispatch, against a locked deque of the same records;
// - GetTickCount with its two clock settings unchanged, against a read of the host's monotonic
//   clock in milliseconds, which is all the tick count needs once the settings are known.

#include "bench/support/allocation_count.h"
#include "bench/support/private_root.h"
#include "bench/support/ratio_reporter.h"
#include "platform/device_root.h"
#include "platform/ipc/msg_queue.h"
#include "platform/state/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/unix_socket.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace platform;

namespace {

constexpr const char16_t* receiver_class = u"BenchReceiver";

std::filesystem::path echo_socket()
{
    return runtime_dir() / "bench-echo.sock";
}

LRESULT receiver_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA)
        return static_cast<LRESULT>(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->cbData);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

std::filesystem::path relay_socket()
{
    return runtime_dir() / "bench-relay.sock";
}

// Echoes each packet from a thread blocked in recv.
void echo(int listener)
{
    for (;;) {
        UniqueFd connection(accept(listener, nullptr, nullptr));
        char buffer[256];
        for (ssize_t got; (got = recv(connection.get(), buffer, sizeof buffer, 0)) > 0;)
            send(connection.get(), buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL);
    }
}

// Receives each packet on one thread and answers it from another, woken through an eventfd:
// the hand-over a message to a window's thread needs, without any of the window machinery.
void relay(int listener)
{
    int handed = eventfd(0, 0);
    std::atomic<int> connection {-1};
    std::thread([&] {
        for (std::uint64_t count; read(handed, &count, sizeof count) == sizeof count;) {
            char done = 1;
            send(connection.load(), &done, 1, MSG_NOSIGNAL);
        }
    }).detach();
    for (;;) {
        UniqueFd accepted(accept(listener, nullptr, nullptr));
        connection = accepted.get();
        char buffer[256];
        std::uint64_t one = 1;
        while (recv(accepted.get(), buffer, sizeof buffer, 0) > 0)
            [[maybe_unused]] auto written = write(handed, &one, sizeof one);
    }
}

// The other process: a window for WM_COPYDATA and raw sockets for the references.
int serve()
{
    UniqueFd listener = listen_seqpacket(echo_socket(), 4);
    std::thread(echo, listener.get()).detach();
    UniqueFd relay_listener = listen_seqpacket(relay_socket(), 4);
    std::thread(relay, relay_listener.get()).detach();
    WNDCLASS wc;
    wc.lpfnWndProc = receiver_proc;
    wc.lpszClassName = receiver_class;
    RegisterClass(&wc);
    CreateWindowEx(0, receiver_class, u"bench", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0))
        DispatchMessage(&msg);
    return 0;
}

pid_t server_pid = 0;

HWND receiver()
{
    static HWND found = nullptr;
    if (found)
        return found;
    if (!server_pid) {
        std::string self = "/proc/self/exe", role = "--serve";
        char* argv[] = {self.data(), role.data(), nullptr};
        posix_spawn(&server_pid, "/proc/self/exe", nullptr, nullptr, argv, environ);
    }
    for (int i = 0; i < 2000 && !(found = FindWindow(receiver_class, nullptr)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return found;
}

void BM_QueueWriteToRead(benchmark::State& state)
{
    MSGQUEUEOPTIONS reader_options {20, 0, 10, 274, TRUE};
    MSGQUEUEOPTIONS writer_options {20, 0, 10, 274, FALSE};
    HANDLE reader = CreateMsgQueue(u"bench", &reader_options);
    HANDLE writer = CreateMsgQueue(u"bench", &writer_options);
    BYTE code = 16, buffer[536];
    DWORD read = 0, flags = 0;
    for (auto _ : state) {
        WriteMsgQueue(writer, &code, 1, 1000, 0);
        ReadMsgQueue(reader, buffer, sizeof buffer, &read, 1000, &flags);
    }
    CloseMsgQueue(writer);
    CloseMsgQueue(reader);
}
BENCHMARK(BM_QueueWriteToRead);

void BM_QueueReference_SocketPair(benchmark::State& state)
{
    int fds[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds);
    char code = 16, buffer[536];
    for (auto _ : state) {
        send(fds[0], &code, 1, 0);
        benchmark::DoNotOptimize(recv(fds[1], buffer, sizeof buffer, 0));
    }
    close(fds[0]);
    close(fds[1]);
}
BENCHMARK(BM_QueueReference_SocketPair);

// A round trip is a few wake-ups of sleeping threads, whose cost swings with the machine's load:
// each of the three is run several times, interleaved with the others (see main), and compared
// by its median.
constexpr int copy_data_repetitions = 7;

void BM_CopyDataRoundTrip(benchmark::State& state)
{
    HWND target = receiver();
    std::u16string word = u"lockoff";
    COPYDATASTRUCT record {0, static_cast<DWORD>(word.size() * 2), word.data()};
    const auto before = bench::allocation_count();
    for (auto _ : state)
        benchmark::DoNotOptimize(SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)));
    // The sender's side only: the receiver is another process.
    state.counters["sender_allocs_per_send"]
        = static_cast<double>(bench::allocation_count() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CopyDataRoundTrip)->UseRealTime()->Repetitions(copy_data_repetitions);

void BM_CopyDataReference_RawSocket(benchmark::State& state)
{
    receiver();
    char word[14] = "l.o.c.k.o.f.f", buffer[256];
    // One connection kept open, to a thread of the other process blocked in recv: the least a
    // round trip between two processes costs.
    UniqueFd fd = connect_seqpacket(echo_socket(), 1000);
    for (auto _ : state) {
        send(fd.get(), word, sizeof word, MSG_NOSIGNAL);
        benchmark::DoNotOptimize(recv(fd.get(), buffer, sizeof buffer, 0));
    }
}
BENCHMARK(BM_CopyDataReference_RawSocket)->UseRealTime()->Repetitions(copy_data_repetitions);

void BM_CopyDataReference_HandedOver(benchmark::State& state)
{
    receiver();
    char word[14] = "l.o.c.k.o.f.f", buffer[256];
    UniqueFd fd = connect_seqpacket(relay_socket(), 1000);
    for (auto _ : state) {
        send(fd.get(), word, sizeof word, MSG_NOSIGNAL);
        benchmark::DoNotOptimize(recv(fd.get(), buffer, sizeof buffer, 0));
    }
}
BENCHMARK(BM_CopyDataReference_HandedOver)->UseRealTime()->Repetitions(copy_data_repetitions);

int dispatched = 0;
LRESULT counting_proc(HWND, UINT, WPARAM, LPARAM)
{
    ++dispatched;
    return 0;
}

void BM_PostToDispatch(benchmark::State& state)
{
    WNDCLASS wc;
    wc.lpfnWndProc = counting_proc;
    wc.lpszClassName = u"BenchCounter";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, u"BenchCounter", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    for (auto _ : state) {
        PostMessage(window, WM_USER, 1, 2);
        PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
        DispatchMessage(&msg);
    }
    DestroyWindow(window);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostToDispatch);

void BM_PostReference_LockedDeque(benchmark::State& state)
{
    std::mutex lock;
    std::deque<MSG> queue;
    for (auto _ : state) {
        {
            std::lock_guard guard(lock);
            queue.push_back(MSG {nullptr, WM_USER, 1, 2, 0, {}});
        }
        MSG msg;
        {
            std::lock_guard guard(lock);
            msg = queue.front();
            queue.pop_front();
        }
        counting_proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostReference_LockedDeque);

void BM_TickCount(benchmark::State& state)
{
    GetTickCount();
    const auto before = bench::allocation_count();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTickCount());
    const auto allocations = bench::allocation_count() - before;
    state.counters["allocs"] = static_cast<double>(allocations);
}
BENCHMARK(BM_TickCount);

void BM_TickReference_MonotonicClock(benchmark::State& state)
{
    for (auto _ : state) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        benchmark::DoNotOptimize(static_cast<DWORD>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000));
    }
}
BENCHMARK(BM_TickReference_MonotonicClock);

// The copy-data benchmarks repeat themselves, which their names say.
std::string copy_data(const char* name)
{
    return std::string(name) + "/repeats:" + std::to_string(copy_data_repetitions) + "/real_time";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--serve")
        return serve();
    bench::PrivateRoot root;
    if (!root)
        return 1;
    bench::RatioReporter reporter;
    reporter.compare("BM_QueueWriteToRead", "BM_QueueReference_SocketPair");
    reporter.compare(copy_data("BM_CopyDataRoundTrip"), copy_data("BM_CopyDataReference_RawSocket"));
    reporter.compare(copy_data("BM_CopyDataRoundTrip"), copy_data("BM_CopyDataReference_HandedOver"));
    reporter.compare(
        copy_data("BM_CopyDataReference_HandedOver"), copy_data("BM_CopyDataReference_RawSocket"));
    reporter.compare("BM_PostToDispatch", "BM_PostReference_LockedDeque");
    reporter.compare("BM_TickCount", "BM_TickReference_MonotonicClock");
    const int status = bench::run_benchmarks(argc, argv, reporter);
    if (server_pid) {
        kill(server_pid, SIGKILL);
        waitpid(server_pid, nullptr, 0);
    }
    return status;
}
