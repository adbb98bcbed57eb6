// Pixel operations, rectangle operations and text against their physical limits (memcpy,
// memset) and against pixman's nearest operations, measured in one run; ratios at the end. The
// runs of pictures and the short fills are in row_bench.cpp.
#include "bench/graphics/row_bench.h"
#include "bench/support/allocation_count.h"
#include "gui/graphics/font.h"
#include "gui/graphics/mask_op.h"
#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_surface.h"
#include "gui/graphics/text.h"
#include "platform/gdi/font_engine.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <pixman.h>
#include <string>
#include <vector>

using namespace gui;

namespace {

struct Size {
    int w;
    int h;
};
// The position in this table is the benchmark argument: 0 selects 240x320 and 1 selects 480x640.
// register_all passes those two numbers and print_ratios spells out the same two sizes, so a
// change here has to be made in both places as well.
constexpr Size sizes[] = {{240, 320}, {480, 640}};

// Every benchmark that calls this must be registered with an argument, which has to be 0 or 1
// because it indexes the table unchecked.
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
            // The multiplication wraps modulo 2^32, which unsigned arithmetic permits, and the
            // same seed gives the same picture in every run. The pixel is taken from the upper
            // half because the low bits of such a generator repeat after short cycles. Seed 1
            // becomes 1015568748, whose upper half is 15496, the first pixel.
            seed = seed * 1664525u + 1013904223u;
            std::uint16_t p = static_cast<std::uint16_t>(seed >> 16);
            surface.view()->row(y)[x] = p == key_colour ? 0 : p;
        }
    return surface;
}

// Call this after the timing loop, when the iteration count is final. The items are target pixels,
// and the library turns them into the items_per_second counter that RatioReporter collects, so a
// benchmark that skips this call has no rate in the ratios. At 480x640 one iteration counts 307200
// items and 614400 bytes. The product starts from the 64-bit iteration count, so it is computed in
// 64 bits throughout.
void finish(benchmark::State& state, Size s)
{
    state.SetItemsProcessed(state.iterations() * s.w * s.h);
    state.SetBytesProcessed(state.iterations() * s.w * s.h * 2);
    state.SetLabel(label(s));
}

// Times a whole-surface blit through one operation, which is built once from the arguments before
// the clock starts. Source and target get different seeds so that they do not hold the same
// pixels. The target is not restored between iterations: from the second one on, the operation
// works on its own earlier output.
template<typename Op, typename... Args> void BM_span(benchmark::State& state, Args... args)
{
    const Size s = size_of(state);
    RenderSurface source = noise(s, 1), target = noise(s, 2);
    const Op op(args...);
    for (auto _ : state) {
        blit_rect(*target.view(), 0, 0, s.w, s.h, *source.view(), 0, 0, clip_of(target), op);
        // Makes the compiler treat the written pixels as observed, so it can neither drop the blit
        // nor merge one iteration's writes with the next.
        benchmark::ClobberMemory();
    }
    finish(state, s);
}

// Separate from BM_span because the operation takes a picture instead of plain numbers. The mask
// is noise of the same size as the blit, and it is built before timing starts, so the loop
// measures only its use.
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

// The source is half the target in both directions, so each source pixel covers four target
// pixels: 120x160 is stretched to 240x320. The rate counts target pixels, as BM_pixman_scale does,
// which keeps the two comparable.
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
    // The width is widened to size_t before multiplying. Both buffers are filled with values here,
    // so their memory pages are already touched before the timed copies begin.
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

// Wraps the surface's own pixels without copying them, so the surface must outlive the image and
// whatever pixman draws lands in it. Pixman takes the row stride in bytes and requires a multiple
// of four.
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
    // The references passed in are given up here, so callers must not use or release their images
    // afterwards. The null test is needed because the copy, fade and scale benchmarks pass no
    // mask.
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
    // Pixman colours are premultiplied with 16 bits per channel. Black at alpha 0x8000 adds
    // nothing and leaves each target channel at about half its value.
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
    // Pixman's transform maps target coordinates back to source coordinates, so enlarging by two
    // needs a factor of one half: target column 100 reads source column 50.
    pixman_transform_init_scale(&half, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src, &half);
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
    composite_whole(state, s, PIXMAN_OP_SRC, src, nullptr, dst);
}

// An 8-bit mask of the size over the given bytes, which it fills with a ramp of coverage.
pixman_image_t* coverage_mask(Size s, std::vector<std::uint8_t>& coverage)
{
    const int mask_stride = (s.w + 3) & ~3;
    coverage.resize(static_cast<std::size_t>(mask_stride) * s.h);
    for (std::size_t i = 0; i < coverage.size(); ++i)
        coverage[i] = static_cast<std::uint8_t>((i * 37) & 0xFF);
    return pixman_image_create_bits(
        PIXMAN_a8, s.w, s.h, reinterpret_cast<uint32_t*>(coverage.data()), mask_stride);
}

// A 565 picture added onto 565, each channel saturating: what pixman does nearest to a source
// plus a share of the destination (the key mixes, the shade, the alpha levels).
void BM_pixman_add(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface source = noise(s, 1), target = noise(s, 2);
    composite_whole(state, s, PIXMAN_OP_ADD, pixman_over(source), nullptr, pixman_over(target));
}

// A 565 picture through a solid mask with an alpha per channel: every channel scaled by its
// own factor, which is the tint; added onto the destination it is nearest to the tint's OR.
pixman_image_t* channel_factors()
{
    const pixman_color_t factors {200 * 257, 100 * 257, 50 * 257, 0xFFFF};
    pixman_image_t* mask = pixman_image_create_solid_fill(&factors);
    pixman_image_set_component_alpha(mask, 1);
    return mask;
}

void BM_pixman_tint(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface source = noise(s, 1), target = noise(s, 2);
    composite_whole(state, s, PIXMAN_OP_SRC, pixman_over(source), channel_factors(), pixman_over(target));
}

void BM_pixman_tint_add(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface source = noise(s, 1), target = noise(s, 2);
    composite_whole(state, s, PIXMAN_OP_ADD, pixman_over(source), channel_factors(), pixman_over(target));
}

// A 565 picture laid over 565 through an 8-bit mask of its own: the mix by a mask picture.
void BM_pixman_masked_picture(benchmark::State& state)
{
    const Size s = size_of(state);
    RenderSurface source = noise(s, 1), target = noise(s, 2);
    std::vector<std::uint8_t> coverage;
    pixman_image_t* mask = coverage_mask(s, coverage);
    composite_whole(state, s, PIXMAN_OP_OVER, pixman_over(source), mask, pixman_over(target));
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
        // Steps through the 33 sizes from 8 to 40 and starts over, so no iteration asks for the
        // same size as the one before it.
        size = size == 40 ? 8 : size + 1;
    }
}

// Each op against its nearest pixman operation, or memcpy of the same bytes where pixman has
// none; the fills against memset and pixman's fill; the stretch against pixman's scaling.
void compare_all(bench::RatioReporter& reporter)
{
    const char* const no_pixman[] = {"KeyCopyOp", "TextSelectOp", "FlagChangedOp"};
    const char* const added[] = {"KeyQuarterOp", "KeyHalfOp", "KeyThreeQuarterOp", "ShadeOp", "AlphaOp"};
    for (const std::string arg : {"/0", "/1"}) {
        const std::string memcpy = "BM_memcpy" + arg;
        reporter.compare("blit_rect CopyOp" + arg, memcpy, "memcpy of the same bytes");
        reporter.compare("blit_rect CopyOp" + arg, "BM_pixman_copy" + arg, "pixman SRC of the same picture");
        for (const std::string name : no_pixman)
            reporter.compare(name + arg, memcpy, "memcpy of the same bytes (pixman has no colour key)");
        for (const std::string name : added)
            reporter.compare(name + arg, "BM_pixman_add" + arg, "pixman ADD of the picture onto 565");
        reporter.compare("TintOp" + arg, "BM_pixman_tint" + arg, "pixman SRC through a per-channel mask");
        reporter.compare(
            "TintOrOp" + arg, "BM_pixman_tint_add" + arg, "pixman ADD through a per-channel mask");
        reporter.compare("MaskOp" + arg, "BM_pixman_masked_picture" + arg, "pixman OVER through an a8 mask");
        reporter.compare("fill_rect SolidFillOp" + arg, "BM_memset" + arg, "memset of the same bytes");
        reporter.compare("fill_rect SolidFillOp" + arg, "BM_pixman_fill" + arg, "pixman's fill");
        for (const char* fade : {"FadeOp level 8", "FadeOp level 11"})
            reporter.compare(fade + arg, "BM_pixman_fade" + arg, "pixman OVER of translucent black");
        reporter.compare(
            "stretch_blit_rect CopyOp" + arg, "BM_pixman_scale" + arg, "pixman's nearest doubling");
    }
    // The line is paired with its reference by name; drawn cached, it should take at most two
    // thirds of pixman's time for the same coverage.
    reporter.set_goal_by_name("text_line/warm_glyphs", 1.0 / 1.5);
}

void register_all()
{
    auto both = [](benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(1); };
    both(benchmark::RegisterBenchmark("BM_memcpy", BM_memcpy));
    both(benchmark::RegisterBenchmark("BM_memset", BM_memset));
    both(benchmark::RegisterBenchmark("BM_pixman_fill", BM_pixman_fill));
    both(benchmark::RegisterBenchmark("BM_pixman_copy", BM_pixman_copy));
    both(benchmark::RegisterBenchmark("BM_pixman_add", BM_pixman_add));
    both(benchmark::RegisterBenchmark("BM_pixman_tint", BM_pixman_tint));
    both(benchmark::RegisterBenchmark("BM_pixman_tint_add", BM_pixman_tint_add));
    both(benchmark::RegisterBenchmark("BM_pixman_masked_picture", BM_pixman_masked_picture));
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
    both(benchmark::RegisterBenchmark(
        "fill_rect SolidFillOp", [](benchmark::State& s) { BM_fill<SolidFillOp>(s, 0x1234); }));
    both(
        benchmark::RegisterBenchmark("FadeOp level 8", [](benchmark::State& s) { BM_fill<FadeOp>(s, 128); }));
    both(benchmark::RegisterBenchmark(
        "FadeOp level 11", [](benchmark::State& s) { BM_fill<FadeOp>(s, 176); }));
    both(benchmark::RegisterBenchmark("stretch_blit_rect CopyOp", BM_stretch_blit_rect));
    // The line and its reference are named alike, the reference by its "reference" part.
    benchmark::RegisterBenchmark("text_line/warm_glyphs", BM_text_warm);
    benchmark::RegisterBenchmark("text_line/reference", BM_pixman_text_over);
    benchmark::RegisterBenchmark("BM_font_cold", BM_font_cold)->Unit(benchmark::kMicrosecond);
}

} // namespace

// Every benchmark repeats five times in turns with the others, so that the load of a shared
// machine falls on a subject and its reference alike. `--rows` runs only the runs of pictures
// and short fills, `--screens` only the whole screens.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    bool rows = true, screens = true;
    for (auto it = args.begin() + 1; it != args.end();) {
        const std::string arg = *it;
        if (arg == "--rows" || arg == "--screens") {
            (arg == "--rows" ? screens : rows) = false;
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    bench::RatioReporter reporter;
    if (screens) {
        register_all();
        compare_all(reporter);
    }
    if (rows)
        bench_graphics::register_row_benchmarks(reporter);
    return bench::run_benchmarks(static_cast<int>(args.size()), args.data(), reporter);
}
