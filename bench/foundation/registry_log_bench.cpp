// The cost of a registry read through the open-use-close path, and of one log call with
// logging off and on. Every log call reads "Log", so both must stay at a few microseconds.

#include "foundation/log.h"
#include "foundation/registry.h"
#include "support/temp_device_root.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

const std::u16string hemlo = u"HKEY_CURRENT_USER\\Software\\Hemlo";

test_support::TempDeviceRoot& bench_root()
{
    static auto root = std::make_unique<test_support::TempDeviceRoot>();
    return *root;
}

// The floor: one value query on a key that is already open.
void registry_reference(benchmark::State& state)
{
    bench_root();
    foundation::reg_write_dword(hemlo, u"Value", 7);
    platform::HKEY key = nullptr;
    platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, u"Software\\Hemlo", 0, nullptr, 0,
        platform::KEY_READ, nullptr, &key, nullptr);
    for (auto _ : state) {
        platform::DWORD value = 0, size = 4;
        platform::RegQueryValueEx(
            key, u"Value", nullptr, nullptr, reinterpret_cast<platform::BYTE*>(&value), &size);
        benchmark::DoNotOptimize(value);
    }
    platform::RegCloseKey(key);
}
BENCHMARK(registry_reference)->Name("registry/reference");

void registry_read_dword(benchmark::State& state)
{
    bench_root();
    foundation::reg_write_dword(hemlo, u"Value", 7);
    for (auto _ : state) {
        int value = 0;
        foundation::reg_read_dword(hemlo, u"Value", value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(registry_read_dword)->Name("registry/reg_read_dword");

void log_reference(benchmark::State& state)
{
    bench_root();
    for (auto _ : state) {
        int value = 0;
        foundation::reg_read_dword(hemlo, u"Log", value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(log_reference)->Name("log/reference");

void log_line(benchmark::State& state, int enabled)
{
    bench_root();
    foundation::reg_write_dword(hemlo, u"Log", enabled);
    for (auto _ : state)
        foundation::get_log() << "frame " << 1 << "\n";
    foundation::reg_write_dword(hemlo, u"Log", 0);
}
BENCHMARK_CAPTURE(log_line, off, 0)->Name("log/line_off");
BENCHMARK_CAPTURE(log_line, on, 1)->Name("log/line_on");

} // namespace
