// Pixel operations, rectangle operations and text against their physical limits (memcpy,
// memset) and against pixman's nearest operations, measured in one run; ratios at the end.
#include "bench/support/allocation_count.h"
#include "gui/graphics/font.h"
#include "gui/graphics/mask_op.h"
#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_surface.h"
#include "gui/graphics/text.h"
#include "platform/gdi/font_engine.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <pixman.h>
#include <set>
#include <string>
#include <vector>

using namespace gui;

namespace {

struct Size {
    int w;
    int h;
};
constexpr Size sizes[] = {{240, 320}, {480, 640}};

Size size_of(const benchmark::State& state)
{
    return sizes[state.range(0)];
}

std::string label(const Size& s)
{
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

// Surfaces of noise that avoids the key, with some text-flagged pixels, like a real frame.
RenderSurface noise(Size s, std::uint32_t seed)
{
    RenderSurface surface({s.w, s.h});
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            std::uint16_t p = static_cast<std::uint16_t>(seed >> 16);
            surface.view()->row(y)[x] = p == key_colour ? 0 : p;
        }
    return surface;
}

void finish(benchmark::State& state, Size s)
{
    state.SetItemsProcessed(state.iterations() * s.w * s.h);
    state.SetBytesProcessed(state.iterations() * s.w * s.h * 2);
    state.SetLabel(label(s));
}

template<typename Op, typename... Args> void BM_span(benchmark::State& state, Args... args)
{
    const Size s = size_of(state);
    RenderSurface source = noise(s, 1), target = noise(s, 2);
    const Op op(args...);
    for (auto _ : state) {
        blit_rect(*target.view(), 0, 0, s.w, s.h, *source.view(), 0, 0, clip_of(target), op);
        benchmark::ClobberMemory();
    }
    finish(state, s);
}

void BM_MaskOp(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface source = noise(s, 1), target = noise(s, 2);
    const MaskOp op(Picture::from_surface(noise(s, 3).release()));
    for (auto _ : state) {
        blit_rect(*target.view(), 0, 0, s.w, s.h, *source.view(), 0, 0, clip_of(target), op);
        benchmark::ClobberMemory();
    }
    finish(state, s);
}

template<typename Op> void BM_fill(benchmark::State& state, int value)
{
    const Size s = size_of(state);
    RenderSurface target = noise(s, 2);
    const Op op(value);
    for (auto _ : state) {
        fill_rect(*target.view(), 0, 0, s.w, s.h, clip_of(target), op);
        benchmark::ClobberMemory();
    }
    finish(state, s);
}

void BM_stretch_blit_rect(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface source = noise({s.w / 2, s.h / 2}, 1), target = noise(s, 2);
    const CopyOp op;
    for (auto _ : state) {
        stretch_blit_rect(
            *target.view(), 0, 0, s.w, s.h, *source.view(), 0, 0, s.w / 2, s.h / 2, clip_of(target), op);
        benchmark::ClobberMemory();
    }
    finish(state, s);
}

void BM_memcpy(benchmark::State& state)
{
    const Size s = size_of(state);
    std::vector<std::uint16_t> a(static_cast<std::size_t>(s.w) * s.h, 1), b(a.size(), 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        benchmark::ClobberMemory();
    }
    finish(state, s);
}

void BM_memset(benchmark::State& state)
{
    const Size s = size_of(state);
    std::vector<std::uint16_t> a(static_cast<std::size_t>(s.w) * s.h, 1);
    for (auto _ : state) {
        std::memset(a.data(), 0x5A, a.size() * 2);
        benchmark::ClobberMemory();
    }
    finish(state, s);
}

// The solid fill and memset of the same bytes timed in alternating batches, so that the
// load of a shared machine falls on both alike: the fill's speed as a share of memset's, the
// median over the batches of each iteration, and the median of those over the iterations.
void BM_fill_against_memset(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface target = noise(s, 2);
    std::vector<std::uint16_t> bytes(static_cast<std::size_t>(s.w) * s.h, 1);
    const SolidFillOp op(0x1234);
    constexpr int batches = 15;
    constexpr int per_batch = 8;
    using clock = std::chrono::steady_clock;
    std::vector<double> shares;
    for (auto _ : state) {
        std::vector<double> batch_shares;
        for (int b = 0; b < batches; ++b) {
            const auto start = clock::now();
            for (int i = 0; i < per_batch; ++i) {
                std::memset(bytes.data(), 0x5A, bytes.size() * 2);
                benchmark::ClobberMemory();
            }
            const auto middle = clock::now();
            for (int i = 0; i < per_batch; ++i) {
                fill_rect(*target.view(), 0, 0, s.w, s.h, clip_of(target), op);
                benchmark::ClobberMemory();
            }
            const auto end = clock::now();
            batch_shares.push_back(std::chrono::duration<double>(middle - start).count()
                / std::chrono::duration<double>(end - middle).count());
        }
        std::nth_element(batch_shares.begin(), batch_shares.begin() + batches / 2, batch_shares.end());
        shares.push_back(batch_shares[batches / 2]);
    }
    std::nth_element(
        shares.begin(), shares.begin() + static_cast<std::ptrdiff_t>(shares.size() / 2), shares.end());
    state.counters["x_memset"] = shares[shares.size() / 2];
    state.SetLabel(label(s));
}

pixman_image_t* pixman_over(RenderSurface& surface)
{
    return pixman_image_create_bits(PIXMAN_r5g6b5, surface.size().x, surface.size().y,
        reinterpret_cast<uint32_t*>(surface.view()->pixels()), surface.view()->pitch());
}

// Times one composite of the whole target, then drops the images (mask may be null).
void composite_whole(benchmark::State& state, Size s, pixman_op_t op, pixman_image_t* src,
    pixman_image_t* mask, pixman_image_t* dst)
{
    for (auto _ : state) {
        pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, s.w, s.h);
        benchmark::ClobberMemory();
    }
    for (pixman_image_t* image : {src, mask, dst})
        if (image)
            pixman_image_unref(image);
    finish(state, s);
}

void BM_pixman_fill(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface target = noise(s, 2);
    pixman_image_t* image = pixman_over(target);
    const pixman_color_t colour {0x8000, 0x4000, 0x2000, 0xFFFF};
    const pixman_rectangle16_t rect {0, 0, static_cast<uint16_t>(s.w), static_cast<uint16_t>(s.h)};
    for (auto _ : state) {
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, image, &colour, 1, &rect);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(image);
    finish(state, s);
}

void BM_pixman_copy(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface source = noise(s, 1), target = noise(s, 2);
    pixman_image_t* src = pixman_over(source);
    pixman_image_t* dst = pixman_over(target);
    composite_whole(state, s, PIXMAN_OP_SRC, src, nullptr, dst);
}

// A translucent black laid over 565: what pixman does nearest to a fade.
void BM_pixman_fade(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface target = noise(s, 2);
    const pixman_color_t colour {0x0000, 0x0000, 0x0000, 0x8000};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    pixman_image_t* dst = pixman_over(target);
    composite_whole(state, s, PIXMAN_OP_OVER, solid, nullptr, dst);
}

// The nearest-neighbour doubling of a 565 picture into 565, the reference for stretching.
void BM_pixman_scale(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface source = noise({s.w / 2, s.h / 2}, 1), target = noise(s, 2);
    pixman_image_t* src = pixman_over(source);
    pixman_image_t* dst = pixman_over(target);
    pixman_transform_t half;
    pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src, &half);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    composite_whole(state, s, PIXMAN_OP_SRC, src, nullptr, dst);
}

// A solid colour through an 8-bit mask into 565: what drawing anti-aliased glyphs costs.
void BM_pixman_masked_over(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface target = noise(s, 2);
    const int mask_stride = (s.w + 3) & ~3;
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(mask_stride) * s.h);
    for (std::size_t i = 0; i < coverage.size(); ++i)
        coverage[i] = static_cast<std::uint8_t>((i * 37) & 0xFF);
    pixman_image_t* mask = pixman_image_create_bits(
        PIXMAN_a8, s.w, s.h, reinterpret_cast<uint32_t*>(coverage.data()), mask_stride);
    const pixman_color_t colour {0x0000, 0x0000, 0xFFFF, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    pixman_image_t* dst = pixman_over(target);
    composite_whole(state, s, PIXMAN_OP_OVER, solid, mask, dst);
}

const std::u16string line = u"The quick brown fox jumps over the lazy dog";
const FontDesc line_font(u"Tahoma", 9, 1);

// The line's coverage as an 8-bit mask of its rectangle, from the glyphs the text is drawn
// with, placed where the measure puts them.
std::vector<std::uint8_t> line_coverage(const Font& font, Pair size, int stride)
{
    platform::LOGFONTW logical {};
    logical.lfHeight = logical_font_height(line_font.size, line_font.multiplier);
    logical.lfWeight = platform::FW_NORMAL;
    std::copy(line_font.face.begin(), line_font.face.end(), logical.lfFaceName);
    const auto face = platform::FaceInstance::open(logical);
    std::vector<int> extents;
    font.measure(line, -1, &extents);
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(stride) * size.y);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const platform::Glyph& glyph = face->glyph(line[i]);
        const int x0 = (i == 0 ? 0 : extents[i - 1]) + glyph.left, y0 = face->ascent() - glyph.top;
        for (int y = std::max(0, y0); y < std::min(size.y, y0 + glyph.rows); ++y)
            for (int x = std::max(0, x0); x < std::min(size.x, x0 + glyph.width); ++x) {
                std::uint8_t& cell = mask[static_cast<std::size_t>(y) * stride + x];
                cell
                    = std::max(cell, glyph.coverage[static_cast<std::size_t>(y - y0) * glyph.pitch + x - x0]);
            }
    }
    return mask;
}

void finish_line(benchmark::State& state, Pair size, std::uint64_t allocations)
{
    state.SetItemsProcessed(state.iterations() * size.x * size.y);
    state.counters["glyphs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * line.size()), benchmark::Counter::kIsRate);
    state.counters["allocs_per_line"] = static_cast<double>(allocations)
        / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y));
}

// A line of text with a warm glyph cache; items are the pixels of the line's rectangle, the
// same rectangle and coverage the pixman line below composites.
void BM_text_warm(benchmark::State& state)
{
    const Font font(line_font);
    const Pair size = font.measure(line);
    RenderSurface target = noise({size.x, size.y}, 4);
    draw_text(font, target, Colour {0, 0, 0}, line, {0, 0}, size, HAlign::left, VAlign::top, Ellipsis::off);
    const auto before = bench::allocation_count();
    for (auto _ : state) {
        draw_text(
            font, target, Colour {0, 0, 0}, line, {0, 0}, size, HAlign::left, VAlign::top, Ellipsis::off);
        benchmark::ClobberMemory();
    }
    finish_line(state, size, bench::allocation_count() - before);
}

// The reference of the line: pixman's OVER of the same colour through the line's own coverage
// onto the same 16-bit target.
void BM_pixman_text_over(benchmark::State& state)
{
    const Font font(line_font);
    const Pair size = font.measure(line);
    RenderSurface target = noise({size.x, size.y}, 4);
    const int stride = (size.x + 3) & ~3;
    std::vector<std::uint8_t> coverage = line_coverage(font, size, stride);
    pixman_image_t* mask = pixman_image_create_bits(
        PIXMAN_a8, size.x, size.y, reinterpret_cast<uint32_t*>(coverage.data()), stride);
    const pixman_color_t black {0x0000, 0x0000, 0x0000, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&black);
    pixman_image_t* dst = pixman_over(target);
    const auto before = bench::allocation_count();
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dst, 0, 0, 0, 0, 0, 0, size.x, size.y);
        benchmark::ClobberMemory();
    }
    finish_line(state, size, bench::allocation_count() - before);
    for (pixman_image_t* image : {solid, mask, dst})
        pixman_image_unref(image);
}

void BM_font_cold(benchmark::State& state)
{
    int size = 8;
    for (auto _ : state) {
        const Font font(FontDesc(u"Tahoma", size, 1));
        benchmark::DoNotOptimize(font.height());
        size = size == 40 ? 8 : size + 1;
    }
}

// Keeps every benchmark's rate so that ratios can be printed after the table: the median of
// its repetitions when it was repeated, else its one run.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (auto share = run.counters.find("x_memset"); share != run.counters.end()
                && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                fill_shares[run.run_name.function_name + "/" + run.run_name.args] = share->second.value;
            auto it = run.counters.find("items_per_second");
            if (it == run.counters.end())
                continue;
            // The function and its argument, without the repetition count.
            const auto& named = run.run_name;
            const std::string name = named.function_name + (named.args.empty() ? "" : "/" + named.args);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    rates[name] = it->second.value;
                    medians.insert(name);
                }
            } else if (!medians.contains(name)) {
                rates[name] = it->second.value;
            }
        }
    }
    std::map<std::string, double> rates;
    std::map<std::string, double> fill_shares;

private:
    std::set<std::string> medians;
};

void print_ratios(
    const std::map<std::string, double>& rates, const std::map<std::string, double>& fill_shares)
{
    for (const auto& [name, share] : fill_shares)
        std::printf("%s: the solid fill runs at %.2fx memset (median of 5, batches alternating)\n",
            name.c_str(), share);
    auto rate = [&](const std::string& name) {
        auto it = rates.find(name);
        return it == rates.end() ? 0.0 : it->second;
    };
    const char* const builds[] = {"plain C++", "AVX2", "AVX-512"};
    std::printf("\nRatios (higher is faster than the reference), pixel loops built for %s\n",
        builds[static_cast<int>(pixel_isa())]);
    for (const std::string arg : {"/0", "/1"}) {
        const std::string at = arg == "/0" ? "240x320" : "480x640";
        const double memcpy_rate = rate("BM_memcpy" + arg), memset_rate = rate("BM_memset" + arg);
        const double copy_ref = rate("BM_pixman_copy" + arg), fill_ref = rate("BM_pixman_fill" + arg);
        const double over_ref = rate("BM_pixman_masked_over" + arg);
        const double fade_ref = rate("BM_pixman_fade" + arg), scale_ref = rate("BM_pixman_scale" + arg);
        std::printf("%s\n", at.c_str());
        for (const auto& [name, value] : rates) {
            if (name.size() < arg.size() || name.compare(name.size() - arg.size(), arg.size(), arg) != 0
                || name.rfind("BM_pixman", 0) == 0 || name.rfind("BM_mem", 0) == 0)
                continue;
            const bool fade = name.find("Fade") != std::string::npos;
            const bool fill = fade || name.find("fill_rect") != std::string::npos;
            if (fade)
                std::printf("  %-40s %6.2fx memset  %6.2fx pixman fill  %6.2fx pixman fade\n", name.c_str(),
                    value / memset_rate, value / fill_ref, value / fade_ref);
            else if (fill)
                std::printf("  %-40s %6.2fx memset  %6.2fx pixman fill\n", name.c_str(), value / memset_rate,
                    value / fill_ref);
            else if (name.find("stretch") != std::string::npos)
                std::printf("  %-40s %6.2fx memcpy  %6.2fx pixman copy  %6.2fx pixman scale\n", name.c_str(),
                    value / memcpy_rate, value / copy_ref, value / scale_ref);
            else
                std::printf("  %-40s %6.2fx memcpy  %6.2fx pixman copy  %6.2fx pixman masked over\n",
                    name.c_str(), value / memcpy_rate, value / copy_ref, value / over_ref);
        }
    }
    std::printf("text line with warm glyphs %6.2fx pixman masked over of the same coverage\n",
        rate("text_line/warm_glyphs") / rate("text_line/reference"));
}

} // namespace

void register_all()
{
    auto both = [](benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(1); };
    both(benchmark::RegisterBenchmark("BM_memcpy", BM_memcpy));
    // The solid fill is held to memset as the median of five runs, so both repeat.
    both(benchmark::RegisterBenchmark("BM_memset", BM_memset)->Repetitions(5));
    both(benchmark::RegisterBenchmark("BM_pixman_fill", BM_pixman_fill));
    both(benchmark::RegisterBenchmark("BM_pixman_copy", BM_pixman_copy));
    both(benchmark::RegisterBenchmark("BM_pixman_masked_over", BM_pixman_masked_over));
    both(benchmark::RegisterBenchmark("BM_pixman_fade", BM_pixman_fade));
    both(benchmark::RegisterBenchmark("BM_pixman_scale", BM_pixman_scale));
    both(benchmark::RegisterBenchmark("blit_rect CopyOp", BM_span<CopyOp>));
    both(benchmark::RegisterBenchmark("KeyCopyOp", BM_span<KeyCopyOp>));
    both(benchmark::RegisterBenchmark("KeyQuarterOp", BM_span<KeyQuarterOp>));
    both(benchmark::RegisterBenchmark("KeyHalfOp", BM_span<KeyHalfOp>));
    both(benchmark::RegisterBenchmark("KeyThreeQuarterOp", BM_span<KeyThreeQuarterOp>));
    both(benchmark::RegisterBenchmark("TextSelectOp", BM_span<TextSelectOp>));
    both(benchmark::RegisterBenchmark("FlagChangedOp", BM_span<FlagChangedOp>));
    both(benchmark::RegisterBenchmark("ShadeOp", [](benchmark::State& s) { BM_span<ShadeOp>(s, 0x1C0); }));
    both(benchmark::RegisterBenchmark("AlphaOp", [](benchmark::State& s) { BM_span<AlphaOp>(s, 128); }));
    both(benchmark::RegisterBenchmark(
        "TintOp", [](benchmark::State& s) { BM_span<TintOp>(s, 200, 100, 50); }));
    both(benchmark::RegisterBenchmark(
        "TintOrOp", [](benchmark::State& s) { BM_span<TintOrOp>(s, 200, 100, 50); }));
    both(benchmark::RegisterBenchmark("MaskOp", BM_MaskOp));
    both(benchmark::RegisterBenchmark("fill_rect SolidFillOp", [](benchmark::State& s) {
        BM_fill<SolidFillOp>(s, 0x1234);
    })->Repetitions(5));
    both(benchmark::RegisterBenchmark("fill_against_memset", BM_fill_against_memset)->Repetitions(5));
    both(
        benchmark::RegisterBenchmark("FadeOp level 8", [](benchmark::State& s) { BM_fill<FadeOp>(s, 128); }));
    both(benchmark::RegisterBenchmark(
        "FadeOp level 11", [](benchmark::State& s) { BM_fill<FadeOp>(s, 176); }));
    both(benchmark::RegisterBenchmark("stretch_blit_rect CopyOp", BM_stretch_blit_rect));
    // The line and its reference are named alike, the reference by its "reference" part, and
    // repeated five times each so that the ratio is of medians.
    benchmark::RegisterBenchmark("text_line/warm_glyphs", BM_text_warm)->Repetitions(5);
    benchmark::RegisterBenchmark("text_line/reference", BM_pixman_text_over)->Repetitions(5);
    benchmark::RegisterBenchmark("BM_font_cold", BM_font_cold)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    // Repetitions of different benchmarks run interleaved, so that the load of a shared
    // machine falls on a subject and its reference alike; a flag given on the command line
    // comes later and wins.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    register_all();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter.rates, reporter.fill_shares);
    benchmark::Shutdown();
    return 0;
}
