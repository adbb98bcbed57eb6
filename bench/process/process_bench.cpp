// The real program as a user meets it, run on the headless display of a demo device root:
// - first_frame: the time from starting the program to its first presented frame, the median of
//   10 starts at each size, against a program that only opens the display and presents one frame,
//   started and timed the same way in the same run, the two starts taking turns;
// - idle: the CPU time of the home screen over 30 s with nothing happening, the median of 5 runs,
//   against a bare Sleep(10) loop running beside it, and the frames presented meanwhile (the
//   clock, battery and memory are held still, so that a frame means a paint with nothing changed).
// - idle_frame_times: when the idle program presents frames, to tell the refreshes' frames from
//   paints with nothing changed.
// All watch the screen through its socket, as the device tool does. Runs for about two minutes;
// not part of the test suite.

#include "bench/support/median.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/screen_sizes.h"
#include "platform/display/display_server.h"
#include "platform/host_settings.h"
#include "support/child_process.h"
#include "support/temp_device_root.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using bench::median;
using bench::Size;
using bench::sizes;
constexpr int starts = 10;
constexpr int idle_runs = 5;
constexpr auto idle_window = 30s;
// Long enough for the first frame's push transition and the one frame that follows it.
constexpr auto settle_time = 3s;

test_support::TempDeviceRoot& device_root()
{
    static test_support::TempDeviceRoot root(test_support::RootContents::demo);
    return root;
}

void use_size(const Size& size)
{
    platform::set_host_setting("screen_width", std::to_string(size.width));
    platform::set_host_setting("screen_height", std::to_string(size.height));
    platform::set_host_setting("screen_dpi", std::to_string(size.dpi));
}

// A program of the root on the headless display, ended (by its id) when it goes.
class Child {
public:
    Child(const char* program, const std::string& argument)
        : pid(test_support::start_process(program, {argument},
            test_support::role_environment(device_root().path(), {"CORVANE_DISPLAY=headless"})))
    {
    }
    ~Child()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid > 0; }

    // Nanoseconds on the CPU so far, all threads; none when the clock cannot be read.
    std::optional<double> cpu_ns() const
    {
        clockid_t clock = 0;
        timespec spent {};
        if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &spent) != 0)
            return std::nullopt;
        return static_cast<double>(spent.tv_sec) * 1e9 + static_cast<double>(spent.tv_nsec);
    }

private:
    pid_t pid;
};

// Waits until the program has presented its first frame. The screen's socket answers from the
// moment the display is open, with a count of 0 until a frame is presented.
bool wait_for_first_frame(std::chrono::milliseconds limit = 10s)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (const auto presented = platform::fetch_presented_count(); presented && *presented > 0)
            return true;
        std::this_thread::sleep_for(200us);
    }
    return false;
}

// Milliseconds from starting the program to its first frame; none when it showed none.
std::optional<double> time_first_frame(const char* program, const std::string& argument)
{
    const auto begin = Clock::now();
    Child child(program, argument);
    if (!child.started() || !wait_for_first_frame())
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

void first_frame(benchmark::State& state, Size size)
{
    use_size(size);
    // The first start on a root writes its pages and caches; the starts timed are the later ones.
    (void)time_first_frame(CORVANE_PROGRAM_PATH, "run");
    std::vector<double> home;
    std::vector<double> reference;
    for (auto _ : state) {
        for (int i = 0; i < starts; ++i) {
            const auto bare = time_first_frame(CORVANE_REFERENCE_PATH, "present");
            const auto corvane = time_first_frame(CORVANE_PROGRAM_PATH, "run");
            if (!bare || !corvane) {
                state.SkipWithError("a program showed no frame within 10 s");
                return;
            }
            reference.push_back(*bare);
            home.push_back(*corvane);
        }
    }
    state.counters["corvane_ms"] = median(home);
    state.counters["reference_ms"] = median(reference);
    state.counters["slowest_ms"] = *std::max_element(home.begin(), home.end());
    if (median(reference) > 0.0)
        state.counters["x_reference"] = median(home) / median(reference);
}

// Nothing the icons show changes while the clock stands still and the host's battery and memory
// are fixed.
void hold_state_still()
{
    platform::set_host_setting("time_frozen", "2026-06-01 10:00:00");
    platform::set_host_setting("battery_percent", "80");
    platform::set_host_setting("battery_ac", "0");
    platform::set_host_setting("memory_total_kb", "65536");
    platform::set_host_setting("memory_free_kb", "32768");
}

struct IdleRun {
    double corvane_share = 0.0;
    double reference_share = 0.0;
    std::uint64_t frames = 0;
};

std::optional<IdleRun> idle_run()
{
    Child corvane(CORVANE_PROGRAM_PATH, "run");
    Child reference(CORVANE_REFERENCE_PATH, "sleep");
    if (!corvane.started() || !reference.started() || !wait_for_first_frame())
        return std::nullopt;
    std::this_thread::sleep_for(settle_time);
    const auto frames_before = platform::fetch_presented_count();
    const auto corvane_before = corvane.cpu_ns();
    const auto reference_before = reference.cpu_ns();
    const auto begin = Clock::now();
    std::this_thread::sleep_for(idle_window);
    const auto corvane_after = corvane.cpu_ns();
    const auto reference_after = reference.cpu_ns();
    const double wall = std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
    const auto frames_after = platform::fetch_presented_count();
    if (!frames_before || !frames_after || !corvane_before || !corvane_after || !reference_before
        || !reference_after)
        return std::nullopt;
    IdleRun run;
    run.corvane_share = (*corvane_after - *corvane_before) / wall;
    run.reference_share = (*reference_after - *reference_before) / wall;
    run.frames = *frames_after - *frames_before;
    return run;
}

void idle(benchmark::State& state)
{
    use_size(sizes[0]);
    hold_state_still();
    std::vector<double> home;
    std::vector<double> reference;
    std::uint64_t most_frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < idle_runs; ++i) {
            const auto run = idle_run();
            if (!run) {
                state.SkipWithError("the home screen showed no frame or its CPU clock could not be read");
                return;
            }
            home.push_back(run->corvane_share);
            reference.push_back(run->reference_share);
            most_frames = std::max(most_frames, run->frames);
        }
    }
    state.counters["corvane_core_pct"] = median(home) * 100.0;
    state.counters["reference_core_pct"] = median(reference) * 100.0;
    state.counters["frames_in_30s"] = static_cast<double>(most_frames);
    if (median(reference) > 0.0)
        state.counters["x_reference"] = median(home) / median(reference);
    // The goal: the loop's own pass adds at most a fifth to what its wake-ups cost.
    state.counters["goal_x_reference"] = 1.2;
}

// When the idle program presents its frames: the count is read every 50 ms for 12 s and the
// frames are grouped into bursts (frames less than 300 ms apart), printed with their times. The
// refreshes come every 5 and 10 s; a frame between them is a paint with nothing changed.
void idle_frame_times(benchmark::State& state)
{
    use_size(sizes[0]);
    hold_state_still();
    Child corvane(CORVANE_PROGRAM_PATH, "run");
    if (!corvane.started() || !wait_for_first_frame()) {
        state.SkipWithError("the home screen showed no frame");
        return;
    }
    std::this_thread::sleep_for(settle_time);
    std::vector<double> burst_starts;
    std::uint64_t frames = 0;
    double last_frame_s = -1.0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        auto seen = platform::fetch_presented_count();
        while (seen && Clock::now() - begin < 12s) {
            std::this_thread::sleep_for(50ms);
            const auto now = platform::fetch_presented_count();
            if (!now)
                break;
            if (*now != *seen) {
                const double at = std::chrono::duration<double>(Clock::now() - begin).count();
                if (last_frame_s < 0.0 || at - last_frame_s > 0.3)
                    burst_starts.push_back(at);
                last_frame_s = at;
                frames += *now - *seen;
            }
            seen = now;
        }
    }
    std::string times;
    for (const double at : burst_starts)
        times += " " + std::to_string(at).substr(0, 5) + " s";
    std::fprintf(stderr, "idle frames in bursts starting at:%s\n", times.c_str());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["bursts"] = static_cast<double>(burst_starts.size());
    double shortest_gap = 0.0;
    for (std::size_t i = 1; i < burst_starts.size(); ++i) {
        const double gap = burst_starts[i] - burst_starts[i - 1];
        shortest_gap = i == 1 ? gap : std::min(shortest_gap, gap);
    }
    state.counters["shortest_gap_s"] = shortest_gap;
}

} // namespace

int main(int argc, char** argv)
{
    device_root();
    // Each benchmark takes its repetitions inside, the subject and its reference side by side.
    for (const Size& size : sizes) {
        const std::string name
            = "first_frame/" + std::to_string(size.width) + "x" + std::to_string(size.height);
        benchmark::RegisterBenchmark(name.c_str(), first_frame, size)
            ->Iterations(1)
            ->Repetitions(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("idle/240x320", idle)
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("idle_frame_times/240x320", idle_frame_times)
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kSecond);
    return bench::run_benchmarks(argc, argv);
}
