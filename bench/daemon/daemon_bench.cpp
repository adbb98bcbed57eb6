// The power daemon's costs, each beside a reference measured in the same run:
// - a stylus event through the display with the daemon's hook listening (the forwarding, and
//   the stroke trackers on the hook's input thread), against the same events through the
//   display with no hook;
// - a code written to the queue until the running daemon's word reaches the home screen's
//   window, against a code written to a queue whose reader only answers on a kept-open socket
//   (the two hops between processes without the dispatch and the hand-over);
// - the CPU the idle daemon takes while nothing arrives, beside a reader blocked on a queue.

#include "bench/support/private_root.h"
#include "bench/support/ratio_reporter.h"
#include "daemon/stroke_gestures.h"
#include "foundation/msg_queue_writer.h"
#include "foundation/queue_codes.h"
#include "gui/shell/handover/instance_handover.h"
#include "platform/device_root.h"
#include "platform/display/display_kit.h"
#include "platform/display/screen.h"
#include "platform/ipc/journal_hook.h"
#include "platform/ipc/msg_queue.h"
#include "platform/ui/messages.h"
#include "platform/ui/window.h"
#include "platform/unix_socket.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace platform;

namespace {

constexpr int events_per_batch = 64;

// One stroke of moves, so that the trackers work on every event.
std::vector<InputEvent> stroke_batch()
{
    std::vector<InputEvent> events {InputEvent::stylus(InputKind::stylus_down, 20, 200)};
    for (int i = 1; i < events_per_batch - 1; ++i)
        events.push_back(InputEvent::stylus(InputKind::stylus_move, 20 + i * 3, 200 - (i % 20) * 4));
    events.push_back(InputEvent::stylus(InputKind::stylus_up, 20 + events_per_batch * 3, 200));
    return events;
}

std::atomic<int> hooked_events {0};
std::unique_ptr<wakeward::StrokeGestures> gestures;

// What the daemon's journal procedure does for an event: the orientation query and the
// trackers (a stroke of the batch sends no code).
LRESULT bench_journal_proc(int code, WPARAM wParam, LPARAM lParam)
{
    const auto& event = *reinterpret_cast<const EVENTMSG*>(lParam);
    benchmark::DoNotOptimize(
        gestures->on_event(event.message, static_cast<std::int16_t>(event.paramL & 0xFFFF),
            static_cast<std::int16_t>(event.paramL >> 16), Display::orientation()));
    hooked_events.fetch_add(1, std::memory_order_release);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT quiet_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND input_window()
{
    static HWND window = [] {
        WNDCLASS wc;
        wc.lpfnWndProc = quiet_proc;
        wc.lpszClassName = u"BenchInput";
        RegisterClass(&wc);
        return CreateWindowEx(
            0, u"BenchInput", u"", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    }();
    return window;
}

void drain_messages()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

void run_display_batches(benchmark::State& state, bool hooked)
{
    Screen screen(BackendKind::headless);
    screen.set_input_window(input_window());
    EVENTMSG record;
    if (hooked) {
        gestures = std::make_unique<wakeward::StrokeGestures>(0);
        QASetWindowsJournalHook(WH_JOURNALRECORD, bench_journal_proc, &record);
    }
    auto batch = stroke_batch();
    int expected = hooked_events.load();
    for (auto _ : state) {
        for (const auto& event : batch)
            screen.inject(event);
        drain_messages();
        if (hooked) {
            expected += events_per_batch;
            // An event the hook could not take at once is lost; the wait is bounded for it.
            auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (hooked_events.load(std::memory_order_acquire) < expected
                && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
            expected = hooked_events.load();
        }
    }
    state.SetItemsProcessed(state.iterations() * events_per_batch);
    if (hooked)
        QAUnhookWindowsJournalHook(WH_JOURNALRECORD);
}

void BM_StylusEvents_DaemonHook(benchmark::State& state)
{
    run_display_batches(state, true);
}
BENCHMARK(BM_StylusEvents_DaemonHook)->UseRealTime();

void BM_StylusEventsReference_NoHook(benchmark::State& state)
{
    run_display_batches(state, false);
}
BENCHMARK(BM_StylusEventsReference_NoHook)->UseRealTime();

// Processes started for the run, ended at its end.
std::vector<pid_t> started;

pid_t spawn(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv {const_cast<char*>(program.c_str())};
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    started.push_back(pid);
    return pid;
}

std::atomic<bool> word_arrived {false};

LRESULT home_screen_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        word_arrived = true;
        // A sent message runs inside GetMessage; a posted one lets the loop see the arrival.
        PostMessage(hwnd, WM_USER, 0, 0);
        return TRUE;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The running home screen, in this process: the daemon hands its words to this window.
void home_screen_window()
{
    static bool made = [] {
        std::u16string class_name = gui::InstanceHandover::class_name(u"Corvane");
        static std::u16string kept = class_name;
        WNDCLASS wc;
        wc.lpfnWndProc = home_screen_proc;
        wc.lpszClassName = kept.c_str();
        RegisterClass(&wc);
        return CreateWindowEx(0, kept.c_str(), u"Corvane", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                   nullptr, nullptr)
            != nullptr;
    }();
    benchmark::DoNotOptimize(made);
}

pid_t daemon_pid = 0;

bool daemon_running()
{
    if (daemon_pid)
        return true;
    daemon_pid = spawn(CORVANE_WAKEWARD_PATH, {});
    // Up once the queue takes a code that does nothing (an unknown one).
    for (int i = 0; i < 500; ++i) {
        unsigned char nothing = 99;
        if (write_named_msg_queue(foundation::corvane_queue, &nothing, 1, 1000))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void BM_CodeToHandOver(benchmark::State& state)
{
    home_screen_window();
    if (!daemon_running()) {
        state.SkipWithError("the daemon did not start");
        return;
    }
    const unsigned char touch = foundation::MESSAGE_RUNTOUCH; // unlocked: hands "run"
    for (auto _ : state) {
        word_arrived = false;
        write_named_msg_queue(foundation::corvane_queue, &touch, 1, 1000);
        MSG msg;
        while (!word_arrived && GetMessage(&msg, nullptr, 0, 0))
            DispatchMessage(&msg);
    }
}
BENCHMARK(BM_CodeToHandOver)->UseRealTime();

constexpr const char16_t* relay_queue = u"Bench/Relay";

std::filesystem::path answer_socket()
{
    return runtime_dir() / "bench-answer.sock";
}

// The reference's reader: answers every code on one kept-open connection.
int relay()
{
    MSGQUEUEOPTIONS options = foundation::queue_options(foundation::QueueEnd::reader);
    HANDLE queue = CreateMsgQueue(relay_queue, &options);
    UniqueFd answer;
    for (int i = 0; i < 500 && !answer.valid(); ++i) {
        answer = connect_seqpacket(answer_socket(), 1000);
        if (!answer.valid())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!queue || !answer.valid())
        return 1;
    unsigned char buffer[536];
    for (;;) {
        DWORD read = 0, flags = 0;
        if (ReadMsgQueue(queue, buffer, sizeof buffer, &read, INFINITE, &flags))
            send(answer.get(), buffer, read, MSG_NOSIGNAL);
    }
}

// The relay and its answers' connection, made once for every benchmark that needs the relay,
// whichever of them runs first: a second listener on the answer socket would be refused, and a
// second relay would wait on it for ever.
struct Relay {
    pid_t pid = 0;
    UniqueFd answers;
};

const Relay& relay_process()
{
    static const Relay made = [] {
        Relay relay;
        const UniqueFd listener = listen_seqpacket(answer_socket(), 4);
        if (!listener.valid())
            return relay;
        relay.pid = spawn("/proc/self/exe", {"--relay"});
        pollfd waiting {listener.get(), POLLIN, 0};
        if (relay.pid != 0 && poll(&waiting, 1, 10'000) == 1)
            relay.answers = UniqueFd(accept(listener.get(), nullptr, nullptr));
        return relay;
    }();
    return made;
}

void BM_CodeToHandOverReference_QueueAndSocket(benchmark::State& state)
{
    const Relay& relay = relay_process();
    if (!relay.answers.valid()) {
        state.SkipWithError("the relay did not start");
        return;
    }
    const unsigned char touch = foundation::MESSAGE_RUNTOUCH;
    unsigned char buffer[16];
    for (auto _ : state) {
        while (!write_named_msg_queue(relay_queue, &touch, 1, 1000)) { }
        benchmark::DoNotOptimize(recv(relay.answers.get(), buffer, sizeof buffer, 0));
    }
}
BENCHMARK(BM_CodeToHandOverReference_QueueAndSocket)->UseRealTime();

// User and system time of a process, in clock ticks.
long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15)
            system = std::stol(field);
    }
    return user + system;
}

// Each iteration is a second in which nothing arrives; the counter is the CPU time taken.
void idle_cpu(benchmark::State& state, pid_t pid)
{
    long total = 0;
    for (auto _ : state) {
        long before = cpu_ticks(pid);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        total += cpu_ticks(pid) - before;
    }
    state.counters["cpu_ms_per_s"] = benchmark::Counter(
        1000.0 * static_cast<double>(total) / static_cast<double>(sysconf(_SC_CLK_TCK)) / state.iterations());
}

void BM_IdleDaemon(benchmark::State& state)
{
    if (!daemon_running()) {
        state.SkipWithError("the daemon did not start");
        return;
    }
    idle_cpu(state, daemon_pid);
}
BENCHMARK(BM_IdleDaemon)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_IdleReference_BlockedReader(benchmark::State& state)
{
    const Relay& relay = relay_process();
    if (!relay.answers.valid()) {
        state.SkipWithError("the relay did not start");
        return;
    }
    idle_cpu(state, relay.pid);
}
BENCHMARK(BM_IdleReference_BlockedReader)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--relay")
        return relay();
    // The daemon runs on a root of the run's own.
    bench::PrivateRoot root(bench::Display::headless);
    if (!root)
        return 1;
    bench::RatioReporter reporter;
    reporter.compare("BM_StylusEvents_DaemonHook/real_time", "BM_StylusEventsReference_NoHook/real_time");
    reporter.compare("BM_CodeToHandOver/real_time", "BM_CodeToHandOverReference_QueueAndSocket/real_time");
    const int status = bench::run_benchmarks(argc, argv, reporter);
    for (pid_t pid : started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return status;
}
