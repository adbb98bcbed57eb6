// The cost of a registry read through the open-use-close path and of one log call with
// logging off and on, against a std::unordered_map look-up of the same key measured in the
// same run. Every log call asks whether logging is on, and the home screen's refreshes read
// dozens of values, so both must cost what a hash look-up costs. Each subject also reports
// the heap allocations it makes per call.

#include "bench/support/allocation_count.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "support/temp_device_root.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <unordered_map>

namespace {

const std::u16string hemlo = foundation::hemlo_key;

test_support::TempDeviceRoot& bench_root()
{
    static auto root = std::make_unique<test_support::TempDeviceRoot>();
    return *root;
}

void report_allocations(benchmark::State& state, std::uint64_t before)
{
    state.counters["allocs_per_call"]
        = static_cast<double>(bench::allocation_count() - before) / static_cast<double>(state.iterations());
}

// The floor of a cached read: one look-up of the key path and value name in a hash map that
// holds as many values as the home screen reads. Below 21 entries libstdc++ compares every
// key in turn instead of hashing, which would make the reference slower than a look-up.
void lookup_reference(benchmark::State& state)
{
    std::unordered_map<std::u16string, int> values;
    for (char16_t i = 0; i < 64; ++i)
        values.emplace(hemlo + u"\\Other" + static_cast<char16_t>(u'A' + i), 7);
    for (const char16_t* name : {u"Log", u"Value", u"Skin", u"Language", u"First", u"Lock"})
        values.emplace(hemlo + u"\\" + name, 7);
    const std::u16string key = hemlo + u"\\Value";
    const auto before = bench::allocation_count();
    for (auto _ : state)
        benchmark::DoNotOptimize(values.find(key));
    report_allocations(state, before);
}
BENCHMARK(lookup_reference)->Name("registry/reference");
BENCHMARK(lookup_reference)->Name("log/reference");

// For comparison: one value query on a key that is already open.
void registry_query_open_key(benchmark::State& state)
{
    bench_root();
    foundation::reg_write_dword(hemlo, u"Value", 7);
    platform::HKEY key = nullptr;
    platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, u"Software\\Hemlo", 0, nullptr, 0,
        platform::KEY_READ, nullptr, &key, nullptr);
    const auto before = bench::allocation_count();
    for (auto _ : state) {
        platform::DWORD value = 0, size = 4;
        platform::RegQueryValueEx(
            key, u"Value", nullptr, nullptr, reinterpret_cast<platform::BYTE*>(&value), &size);
        benchmark::DoNotOptimize(value);
    }
    report_allocations(state, before);
    platform::RegCloseKey(key);
}
BENCHMARK(registry_query_open_key)->Name("registry/query_open_key");

void registry_read_dword(benchmark::State& state)
{
    bench_root();
    foundation::reg_write_dword(hemlo, u"Value", 7);
    const auto before = bench::allocation_count();
    for (auto _ : state) {
        int value = 0;
        foundation::reg_read_dword(hemlo, u"Value", value);
        benchmark::DoNotOptimize(value);
    }
    report_allocations(state, before);
}
BENCHMARK(registry_read_dword)->Name("registry/reg_read_dword");

void log_line(benchmark::State& state, int enabled)
{
    bench_root();
    foundation::reg_write_dword(hemlo, u"Log", enabled);
    foundation::get_log();
    const auto before = bench::allocation_count();
    for (auto _ : state)
        foundation::get_log() << "frame " << 1 << "\n";
    report_allocations(state, before);
    foundation::reg_write_dword(hemlo, u"Log", 0);
}
BENCHMARK_CAPTURE(log_line, off, 0)->Name("log/line_off");
BENCHMARK_CAPTURE(log_line, on, 1)->Name("log/line_on");

} // namespace
