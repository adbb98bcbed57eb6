// The runs that pictures and fills are made of, against the C library doing the same bytes row
// by row in the same run:
// - the tiled middle of a picture (wrapped_span) over whole screen rows, at the tile widths the
//   shipped skins tile or draw whole and at 1, 2 and 3 pixels, at shift 0 (240x320) and shift 1
//   (480x640), against one memcpy per row of the same destination bytes;
// - an enlarged run (shifted_span) at shift 1 against the same memcpy;
// - a solid fill of rectangles whose rows are 8, 24, 64, 224 and 480 pixels long, in a
//   480x640 screen, against one memset per row of the same width and stride.
#include "bench/graphics/row_bench.h"

#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_surface.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace gui;

namespace {

// Shift 0 draws a 240x320 screen, shift 1 a 480x640 one.
struct Screen {
    int shift;
    int width;
    int height;
};
constexpr Screen screens[] = {{0, 240, 320}, {1, 480, 640}};

// Source pixels: the frame's and the wallpaper's borders, the bars and tracks, the background
// and every width of picture the default skin draws whole, then the shortest tiles.
constexpr int tile_widths[] = {1, 2, 3, 4, 6, 8, 14, 16, 18, 20, 24, 28, 32, 36, 44, 48, 64};

// A picture's row: noise that avoids the key, with key and text-flagged pixels among it.
std::vector<std::uint16_t> picture_row(int width, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint16_t> row(static_cast<std::size_t>(width));
    for (auto& p : row) {
        const unsigned roll = rng() % 8;
        p = roll == 0 ? key_colour : static_cast<std::uint16_t>(rng() & ~0x20u);
        if (roll == 1)
            p |= text_flag;
        if (p == key_colour && roll != 0)
            p = 0;
    }
    return row;
}

std::string screen_name(const Screen& screen)
{
    return std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

// The destination bytes of every subject, copied one row at a time from rows of a picture.
void rows_memcpy(benchmark::State& state, Screen screen)
{
    RenderSurface target({screen.width, screen.height});
    const auto source = picture_row(screen.width, 3);
    const auto bytes = static_cast<std::size_t>(screen.width) * 2;
    for (auto _ : state) {
        for (int y = 0; y < screen.height; ++y)
            std::memcpy(target.view()->row(y), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes) * screen.height);
}

template<typename Op> void wrapped_rows(benchmark::State& state, Screen screen, int tile)
{
    RenderSurface target({screen.width, screen.height});
    const int wrap_to = 2 << screen.shift;
    const auto source = picture_row(wrap_to + tile, 5);
    const Op op;
    const int wrap_at = wrap_to + (tile << screen.shift);
    for (auto _ : state) {
        for (int y = 0; y < screen.height; ++y)
            op.wrapped_span(target.view()->row(y), source.data(), wrap_to, screen.width, screen.shift,
                wrap_to, wrap_at, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t {screen.width} * 2 * screen.height);
}

template<typename Op> void shifted_rows(benchmark::State& state, Screen screen)
{
    RenderSurface target({screen.width, screen.height});
    const auto source = picture_row(screen.width, 7);
    const Op op;
    for (auto _ : state) {
        for (int y = 0; y < screen.height; ++y)
            op.shifted_span(target.view()->row(y), source.data(), 0, screen.width, screen.shift, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t {screen.width} * 2 * screen.height);
}

// The rectangles of the fills, each in the same 480x640 screen at its left edge.
constexpr int fill_widths[] = {8, 24, 64, 224, 480};
constexpr int fill_height = 64;
constexpr Pair fill_screen {480, 640};

void fill_rows_memset(benchmark::State& state, int width)
{
    RenderSurface target(fill_screen);
    const auto bytes = static_cast<std::size_t>(width) * 2;
    for (auto _ : state) {
        for (int y = 0; y < fill_height; ++y)
            std::memset(target.view()->row(y), 0x5A, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes) * fill_height);
}

void solid_fill(benchmark::State& state, int width)
{
    RenderSurface target(fill_screen);
    const SolidFillOp op(0x5A5A);
    for (auto _ : state) {
        target.fill({0, 0}, {width, fill_height}, op);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t {width} * 2 * fill_height);
}

// Each of the many short subjects runs for 50 ms a repetition; the benchmark library then names
// it with that time.
constexpr double short_run = 0.05;
const std::string short_run_suffix = "/min_time:0.050";

struct NamedOp {
    const char* name;
    void (*wrapped)(benchmark::State&, Screen, int);
    // The ratio the op should stay at or below.
    double goal;
};

} // namespace

namespace bench_graphics {

void register_row_benchmarks(bench::RatioReporter& reporter)
{
    const NamedOp ops[] = {
        {"CopyOp", wrapped_rows<CopyOp>, 1.25},
        {"KeyCopyOp", wrapped_rows<KeyCopyOp>, 1.25},
        {"KeyQuarterOp", wrapped_rows<KeyQuarterOp>, 2.5},
        {"KeyHalfOp", wrapped_rows<KeyHalfOp>, 2.5},
        {"KeyThreeQuarterOp", wrapped_rows<KeyThreeQuarterOp>, 2.5},
    };
    for (const Screen& screen : screens) {
        const std::string at = screen_name(screen);
        const std::string reference = "rows_memcpy/" + at;
        benchmark::RegisterBenchmark(reference.c_str(), rows_memcpy, screen);
        for (const NamedOp& op : ops)
            for (const int tile : tile_widths) {
                const std::string name = "wrapped_span/" + std::string(op.name)
                    + "/shift:" + std::to_string(screen.shift) + "/tile:" + std::to_string(tile) + "/" + at;
                benchmark::RegisterBenchmark(name.c_str(), op.wrapped, screen, tile)->MinTime(short_run);
                reporter.compare(name + short_run_suffix, reference, "memcpy of the same rows", op.goal);
            }
        if (screen.shift == 0)
            continue;
        const std::pair<std::string, void (*)(benchmark::State&, Screen)> shifted[]
            = {{"CopyOp", shifted_rows<CopyOp>}, {"KeyCopyOp", shifted_rows<KeyCopyOp>}};
        for (const auto& [op_name, run] : shifted) {
            const std::string name = "shifted_span/" + op_name + "/shift:1/" + at;
            benchmark::RegisterBenchmark(name.c_str(), run, screen)->MinTime(short_run);
            reporter.compare(name + short_run_suffix, reference, "memcpy of the same rows", 2.0);
        }
    }
    for (const int width : fill_widths) {
        const std::string shape = std::to_string(width) + "x" + std::to_string(fill_height);
        const std::string reference = "fill_rows_memset/" + shape;
        const std::string subject = "fill_rect/SolidFillOp/" + shape;
        benchmark::RegisterBenchmark(reference.c_str(), fill_rows_memset, width)->MinTime(short_run);
        benchmark::RegisterBenchmark(subject.c_str(), solid_fill, width)->MinTime(short_run);
        reporter.compare(subject + short_run_suffix, reference + short_run_suffix,
            "one memset per row, same width and stride", 1.1);
    }
}

} // namespace bench_graphics
