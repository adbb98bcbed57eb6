// A status refresh of the home screen: every state query of the Device that the icons make on
// a refresh notification, against the same number of look-ups in a std::unordered_map that
// holds the same values, in the same run. Each query is also measured alone against one
// look-up. Each subject is printed as a ratio of its group's reference.

#include "bench/support/ratio_reporter.h"
#include "device/device.h"
#include "foundation/registry.h"
#include "platform/host_settings.h"
#include "platform/state/phone_state.h"
#include "support/temp_device_root.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

using namespace platform;

namespace {

// One state query and its weight. A query's reference makes as many map look-ups as its reads, so
// a query that comes to read more or fewer values needs its count changed too, or its ratio is
// skewed.
struct Query {
    const char* name;
    // How many registry values or state records the query reads.
    int reads;
    // Results are turned into a double so that flags, counts, levels and a text's length share one
    // signature. The benchmarks only hand the number to DoNotOptimize, so the conversion has to
    // use the result, not interpret it.
    std::function<double(device::Device&)> run;
};

// Built on the first call and kept until the program ends. The registered benchmarks hold
// references to its elements and run long after registration, so this must not return a temporary
// or a vector that changes later.
const std::vector<Query>& queries()
{
    static const std::vector<Query> all = {
        {"battery", 1, [](device::Device& d) { return d.get_battery_level(); }},
        {"memory", 1,
            [](device::Device& d) {
                // The call fills both loads through its reference parameters; adding them keeps
                // both in use, while the query counts as one read.
                double physical = 0, virtual_memory = 0;
                d.get_memory_load(physical, virtual_memory);
                return physical + virtual_memory;
            }},
        {"bluetooth", 1, [](device::Device& d) { return d.is_bluetooth_on() ? 1.0 : 0.0; }},
        {"sound", 1, [](device::Device& d) { return static_cast<double>(d.get_sound_mode()); }},
        {"email", 1, [](device::Device& d) { return d.get_unread_email_count(); }},
        {"sms", 1, [](device::Device& d) { return d.get_unread_sms_count(); }},
        {"tasks", 1, [](device::Device& d) { return d.get_active_tasks(); }},
        {"missed", 1, [](device::Device&) { return device::get_missed_call_count(); }},
        {"operator", 1, [](device::Device& d) { return d.get_operator_name(u"").size(); }},
        {"signal", 1, [](device::Device& d) { return d.get_signal_strength(); }},
        {"network", 2, [](device::Device& d) { return d.is_network_connected() ? 1.0 : 0.0; }},
        {"desktop", 2, [](device::Device& d) { return d.is_desktop_connected() ? 1.0 : 0.0; }},
    };
    return all;
}

// Ten queries of one read and two of two reads give 14, which is also the number of names in
// value_map(), so the refresh reference looks up every name once.
int total_reads()
{
    int reads = 0;
    for (const auto& query : queries())
        reads += query.reads;
    return reads;
}

// The phone as the device tool leaves it after a few changes.
void set_phone_state()
{
    set_host_setting("battery_percent", "64");
    set_host_setting("battery_ac", "0");
    set_host_setting("bluetooth", "connectable");
    set_host_setting("sound", "vibrate");
    foundation::reg_write_dword(unread_sms_key, unread_count_value, 3);
    foundation::reg_write_dword(unread_email_key, unread_count_value, 12);
    foundation::reg_write_dword(tasks_key, active_tasks_value, 4);
    foundation::reg_write_dword(user_phone_key, missed_calls_value, 1);
    foundation::reg_write_string(machine_phone_key, operator_name_value, u"Hemlo Net");
    foundation::reg_write_dword(machine_phone_key, signal_strength_value, 87);
    // Network and desktop each get a count and a description text, the two reads their queries are
    // counted with; one side has a connection and the other has none.
    foundation::reg_write_dword(network_connections_key, connection_count_value, 1);
    foundation::reg_write_string(network_connections_key, connection_descriptions_value, u"GPRS");
    foundation::reg_write_dword(desktop_connections_key, connection_count_value, 0);
    foundation::reg_write_string(desktop_connections_key, connection_descriptions_value, u"");
}

// The same values under the same names, for the reference.
std::unordered_map<std::u16string, double> value_map()
{
    // Names are numbered in order, from 1 for battery to 14 for desktop descriptions.
    std::unordered_map<std::u16string, double> values;
    const char16_t* names[] = {u"battery", u"memory physical", u"bluetooth", u"sound", u"email", u"sms",
        u"tasks", u"missed", u"operator", u"signal", u"network count", u"network descriptions",
        u"desktop count", u"desktop descriptions"};
    double value = 1;
    for (const auto* name : names)
        values.emplace(name, value++);
    return values;
}

void lookups(benchmark::State& state, int count)
{
    // The map and the key strings are made before the timed loop, so that only hashing, comparing
    // and adding are measured. The keys come from the map itself, so find() cannot miss and its
    // result can be dereferenced unchecked.
    const auto values = value_map();
    std::vector<std::u16string> keys;
    for (const auto& entry : values)
        keys.push_back(entry.first);
    for (auto _ : state) {
        // The sum makes every look-up's value count, so the compiler cannot drop the look-ups. A
        // count above the number of keys starts again at the first key: with 14 keys, i = 14 takes
        // key 0.
        double sum = 0;
        for (int i = 0; i < count; ++i)
            sum += values.find(keys[static_cast<std::size_t>(i) % keys.size()])->second;
        benchmark::DoNotOptimize(sum);
    }
}

// Only registers; nothing is measured until run_benchmarks(). The lambdas keep a reference to the
// device, so it must outlive that call.
void register_benchmarks(device::Device& device)
{
    benchmark::RegisterBenchmark(
        "status_refresh/reference", [](benchmark::State& state) { lookups(state, total_reads()); });
    // One iteration is a whole refresh, all twelve queries in turn, to match the 14 look-ups of
    // one reference iteration.
    benchmark::RegisterBenchmark("status_refresh/device_queries", [&device](benchmark::State& state) {
        for (auto _ : state)
            for (const auto& query : queries())
                benchmark::DoNotOptimize(query.run(device));
    });
    // The loop variable is a reference, so the lambdas capture the element in the static vector;
    // looping by value would leave them with a dangling copy.
    for (const auto& query : queries()) {
        const std::string group = std::string("query_") + query.name;
        benchmark::RegisterBenchmark((group + "/reference").c_str(),
            [&query](benchmark::State& state) { lookups(state, query.reads); });
        benchmark::RegisterBenchmark((group + "/device").c_str(), [&device, &query](benchmark::State& state) {
            for (auto _ : state)
                benchmark::DoNotOptimize(query.run(device));
        });
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The root comes first so that the state is written into it, and the device is made once that
    // state is in place. Being declared last, the device is also destroyed before the root.
    test_support::TempDeviceRoot root;
    set_phone_state();
    device::Device device(nullptr);
    register_benchmarks(device);
    return bench::run_benchmarks(argc, argv);
}
