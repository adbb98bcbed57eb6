// TaskList::refresh over 30 windows, against EnumWindows alone over the same windows: the
// switcher refreshes at every activation, so what the refresh adds to the walk is what counts.

#include "bench/support/ratio_reporter.h"
#include "device/tasks/task_list.h"
#include "platform/ui/window.h"
#include "support/temp_device_root.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int window_count = 30;

class Windows {
public:
    Windows()
    {
        for (int i = 0; i < window_count; ++i) {
            // A class for every third window, so that icons are both found and shared.
            const std::u16string class_name = u"BenchClass" + std::u16string(1, char16_t(u'A' + i / 3));
            WNDCLASS wc;
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = class_name.c_str();
            RegisterClass(&wc);
            const std::u16string title = u"Program " + std::u16string(1, char16_t(u'a' + i % 26));
            windows.push_back(CreateWindowEx(0, class_name.c_str(), title.c_str(), WS_VISIBLE, 0, 0, 10, 10,
                nullptr, nullptr, nullptr, nullptr));
        }
    }
    ~Windows()
    {
        for (HWND window : windows)
            DestroyWindow(window);
    }

private:
    std::vector<HWND> windows;
};

BOOL count_window(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

void enum_windows_alone(benchmark::State& state)
{
    test_support::TempDeviceRoot root;
    Windows windows;
    for (auto _ : state) {
        int count = 0;
        EnumWindows(count_window, reinterpret_cast<LPARAM>(&count));
        benchmark::DoNotOptimize(count);
    }
}

void task_list_refresh(benchmark::State& state)
{
    test_support::TempDeviceRoot root;
    Windows windows;
    device::TaskList list;
    for (auto _ : state) {
        list.refresh();
        benchmark::DoNotOptimize(list.tasks().data());
    }
    state.counters["windows"] = static_cast<double>(list.tasks().size());
}

} // namespace

BENCHMARK(enum_windows_alone)->Name("task_list/reference");
BENCHMARK(task_list_refresh)->Name("task_list/refresh");

int main(int argc, char** argv)
{
    return bench::run_benchmarks(argc, argv);
}
