// Cache files are written an integer at a time through a BufferedWriter and read back from a
// MemoryReader; both are measured against a plain copy of the same bytes.

#include "foundation/buffered_writer.h"
#include "foundation/cache_encoding.h"
#include "foundation/memory_reader.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

// Encodes the same 1,000 strings in memory, decodes them, and copies their encoded bytes with
// memcpy. encoded_strings produces those bytes through the writing path itself; copying and
// reading use them as their source, writing only needs their size. All three report throughput
// over that one size, which makes their rates comparable.
constexpr int string_count = 1000;
const std::u16string sample_name = u"\\Windows\\Start Menu\\Programs\\Contacts.lnk";

class MemorySink final : public foundation::Writer {
public:
    // Accepts everything offered, so the writer above it never meets a short write.
    std::size_t write(const void* source, std::size_t n) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(source);
        data.insert(data.end(), bytes, bytes + n);
        return n;
    }
    bool is_open() const override { return true; }

    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> encoded_strings()
{
    MemorySink sink;
    {
        // The inner block ends the writer before the data is returned, since its last bytes may
        // still sit in the 4,096-byte buffer.
        foundation::BufferedWriter writer(sink, 4096);
        for (int i = 0; i < string_count; ++i)
            foundation::write_string(writer, sample_name);
    }
    return sink.data;
}

void copy_reference(benchmark::State& state)
{
    const std::vector<std::uint8_t> source = encoded_strings();
    std::vector<std::uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        // Together with the clobber below, keeps the compiler from dropping a copy whose result is
        // never read.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void write_strings(benchmark::State& state)
{
    const std::size_t bytes = encoded_strings().size();
    MemorySink sink;
    // Clearing a vector keeps its capacity, so the timed loop does not pay for the sink growing.
    sink.data.reserve(bytes);
    for (auto _ : state) {
        sink.data.clear();
        foundation::BufferedWriter writer(sink, 4096);
        for (int i = 0; i < string_count; ++i)
            foundation::write_string(writer, sample_name);
        // Counts the last, partly filled buffer in the timing.
        writer.flush();
        benchmark::DoNotOptimize(sink.data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void read_strings(benchmark::State& state)
{
    const std::vector<std::uint8_t> source = encoded_strings();
    const auto buffer = foundation::SharedBuffer::from_bytes(source.size(), source.data());
    // Made once, outside the loop; each pass only puts a new reader at its start.
    std::u16string text;
    // Shared by all reads, so its storage can be reused from string to string.
    for (auto _ : state) {
        foundation::MemoryReader reader(buffer);
        while (foundation::read_string(reader, text))
            benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

} // namespace

// The reporter splits names at the first slash and looks for exactly "reference" in the group;
// under another name no ratios would be printed.
BENCHMARK(copy_reference)->Name("cache_strings/reference");
BENCHMARK(write_strings)->Name("cache_strings/write_string");
BENCHMARK(read_strings)->Name("cache_strings/read_string");
