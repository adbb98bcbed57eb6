#include "gui/graphics/pixel_isa.h"

#include "gui/graphics/mask_op.h"
#include "gui/graphics/pixel_ops.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <vector>

using namespace gui;

namespace {

// Selects a build for one scope. The destructor goes back to the best build, not to the one set
// before, so an inner scope doesn't restore an outer one.
class ScopedPixelIsa {
public:
    explicit ScopedPixelIsa(PixelIsa isa) { set_pixel_isa(isa); }
    ~ScopedPixelIsa() { set_pixel_isa(best_pixel_isa()); }
};

// The comparison relies on PixelIsa listing its builds from narrow to wide. The result is empty on
// a processor with neither unit, and the tests then skip.
std::vector<PixelIsa> vector_isas()
{
    std::vector<PixelIsa> isas;
    for (PixelIsa isa : {PixelIsa::avx2, PixelIsa::avx512})
        if (isa <= best_pixel_isa())
            isas.push_back(isa);
    return isas;
}

// Pixels with the key and text-flagged values common enough to take every branch of a rule.
std::vector<std::uint16_t> random_pixels(std::mt19937& rng, std::size_t count)
{
    std::vector<std::uint16_t> pixels(count);
    for (auto& p : pixels) {
        // One pixel in eight becomes the key and another one in eight gets the text flag; the rest
        // are plain random values, which may also match either by chance.
        const unsigned roll = rng() % 8;
        p = roll == 0 ? key_colour : static_cast<std::uint16_t>(rng());
        if (roll == 1)
            p |= text_flag;
    }
    return pixels;
}

using Draw = std::function<void(std::uint16_t* dst)>;

// Runs one draw into a copy of `start` in the plain build and in every vector build, and expects
// the same pixels everywhere in the buffer, not only in the run.
void expect_builds_agree(const std::vector<std::uint16_t>& start, const Draw& draw, const std::string& what)
{
    std::vector<std::uint16_t> plain = start;
    {
        // The inner block ends this scope before the loop opens its own, so the two settings don't
        // overlap.
        ScopedPixelIsa scope(PixelIsa::plain);
        draw(plain.data());
    }
    for (PixelIsa isa : vector_isas()) {
        std::vector<std::uint16_t> fast = start;
        ScopedPixelIsa scope(isa);
        draw(fast.data());
        // A failed ASSERT leaves only this helper. The caller carries on with its next draw.
        ASSERT_EQ(fast, plain) << what << " in build " << static_cast<int>(isa);
    }
}

GrowRuns runs(int start_source, int start_length, int middle_first, int middle_length, int wrap_to,
    int wrap_at, int end_source, int end_length)
{
    return {
        start_source, start_length, middle_first, middle_length, wrap_to, wrap_at, end_source, end_length};
}

// Every build, the plain one first.
std::vector<PixelIsa> all_isas()
{
    std::vector<PixelIsa> isas {PixelIsa::plain};
    const auto vector = vector_isas();
    isas.insert(isas.end(), vector.begin(), vector.end());
    return isas;
}

// The operation's rule on one pixel, through a span of one.
std::uint16_t rule(const PixelOp& op, std::uint16_t d, std::uint16_t s, int x, int y)
{
    op.span(&d, &d + 1, &s, x, y);
    return d;
}

// The enlarged and the tiled run pixel by pixel, in index order, as the operations define them.
void shifted_by_pixels(
    const PixelOp& op, std::uint16_t* dst, const std::uint16_t* row, int start, int count, int shift, int y)
{
    for (int i = 0; i < count; ++i) {
        const int x = (start + i) >> shift;
        dst[i] = rule(op, dst[i], row[x], x, y);
    }
}

void wrapped_by_pixels(const PixelOp& op, std::uint16_t* dst, const std::uint16_t* row, int start, int count,
    int shift, int wrap_to, int wrap_at, int y)
{
    for (int i = 0, index = start; i < count; ++i) {
        const int x = index >> shift;
        dst[i] = rule(op, dst[i], row[x], x, y);
        index = index + 1 == wrap_at ? wrap_to : index + 1;
    }
}

// The operations of the family with a state that takes every branch of their rules.
struct OpFamily {
    OpFamily()
    {
        auto surface = platform::create_memory_surface(600, 12);
        std::mt19937 rng(5);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 600; ++x)
                surface->row(y)[x] = static_cast<std::uint16_t>(rng());
        mask = std::make_unique<MaskOp>(Picture::from_surface(std::move(surface)));
        ops = {{"copy", &copy}, {"key copy", &key_copy}, {"quarter", &quarter}, {"half", &half},
            {"three quarters", &three}, {"select", &select}, {"tint", &tint}, {"tint or", &tint_or},
            {"flag changed", &flag}, {"alpha", &alpha}, {"mask", mask.get()}};
        for (int parts = 0; parts < 8; ++parts)
            shades.emplace_back(parts << 6);
        for (const auto& shade : shades)
            ops.emplace_back("shade " + std::to_string(shade.flags()), &shade);
    }
    const CopyOp copy;
    const KeyCopyOp key_copy;
    const KeyQuarterOp quarter;
    const KeyHalfOp half;
    const KeyThreeQuarterOp three;
    const TextSelectOp select;
    const TintOp tint {200, 100, 50};
    const TintOrOp tint_or {10, 255, 128};
    const FlagChangedOp flag;
    const AlphaOp alpha {130};
    std::unique_ptr<MaskOp> mask;
    std::vector<ShadeOp> shades;
    std::vector<std::pair<std::string, const PixelOp*>> ops;
};

// Tile widths in source pixels: the short ones, and those the shipped skins tile.
constexpr int tile_widths[] = {1, 2, 3, 4, 6, 8, 14, 16, 18, 20, 24, 28, 32, 36, 44, 48, 64, 100};

// The rows of a picture one pixel at a time: three runs a row, over the rows the y runs name.
void grown_by_pixels(const PixelOp& op, std::uint16_t* dst, const std::uint16_t* src, int pitch,
    const GrowRuns& x, const GrowRuns& y, int shift)
{
    int out = 0;
    auto row_by_pixels = [&](int index) {
        const int source_y = index >> shift;
        const std::uint16_t* row = src + source_y * pitch;
        std::uint16_t* d = dst + out++ * pitch;
        shifted_by_pixels(op, d, row, x.start_source, x.start_length, shift, source_y);
        if (x.middle_length > 0 && x.tiles())
            wrapped_by_pixels(op, d + x.start_length, row, x.middle_first, x.middle_length, shift, x.wrap_to,
                x.wrap_at, source_y);
        shifted_by_pixels(
            op, d + x.start_length + x.middle_length, row, x.end_source, x.end_length, shift, source_y);
    };
    for (int k = 0; k < y.start_length; ++k)
        row_by_pixels(y.start_source + k);
    if (y.tiles()) {
        for (int k = 0, index = y.middle_first; k < y.middle_length; ++k) {
            row_by_pixels(index);
            index = index + 1 == y.wrap_at ? y.wrap_to : index + 1;
        }
    } else {
        out += y.middle_length;
    }
    for (int k = 0; k < y.end_length; ++k)
        row_by_pixels(y.end_source + k);
}

} // namespace

// The runs are taken apart into contiguous parts for the vector units; the index still wraps
// only when index + 1 equals wrap_at, and a start at or past wrap_at never wraps.
TEST(PixelIsa, tiled_and_enlarged_runs_of_every_build_match_the_rule_pixel_by_pixel)
{
    const OpFamily family;
    std::mt19937 rng(23);
    for (const auto& entry : family.ops) {
        // Plain names, not a structured binding, so that lambdas may capture them.
        const std::string& name = entry.first;
        const PixelOp* op = entry.second;
        for (int trial = 0; trial < 150; ++trial) {
            // Shifts 3 and 4 as well: the 512-bit unit makes tiles in registers up to shift 4.
            const int shift = trial % 5;
            const int tile_pixels = tile_widths[static_cast<std::size_t>(trial / 5) % std::size(tile_widths)];
            // Mostly whole source pixels, as the skins give, sometimes half ones.
            const int tile = (tile_pixels << shift) + (rng() % 4 == 0 ? 1 : 0);
            const int wrap_to = static_cast<int>(rng() % 40);
            const int wrap_at = wrap_to + tile;
            int start = 0;
            switch (rng() % 4) {
            case 0: // before wrap_to
                start = wrap_to - static_cast<int>(rng() % (wrap_to + 1));
                break;
            case 1: // at a phase of the tile
                start = wrap_to + static_cast<int>(rng() % static_cast<unsigned>(tile));
                break;
            case 2: // at wrap_at
                start = wrap_at;
                break;
            default: // past wrap_at
                start = wrap_at + 1 + static_cast<int>(rng() % 20);
            }
            const int count = static_cast<int>(rng() % 500);
            const int offset = static_cast<int>(rng() % 4);
            const int y = static_cast<int>(rng() % 14) - 1;
            const auto dst = random_pixels(rng, 520);
            const auto src = random_pixels(rng, 700);
            for (PixelIsa isa : all_isas()) {
                ScopedPixelIsa scope(isa);
                auto expected = dst, got = dst;
                wrapped_by_pixels(
                    *op, expected.data() + offset, src.data(), start, count, shift, wrap_to, wrap_at, y);
                op->wrapped_span(got.data() + offset, src.data(), start, count, shift, wrap_to, wrap_at, y);
                ASSERT_EQ(got, expected)
                    << name << " wrapped: build " << static_cast<int>(isa) << " start " << start << " count "
                    << count << " shift " << shift << " tile " << wrap_to << ".." << wrap_at;
                expected = dst, got = dst;
                shifted_by_pixels(*op, expected.data() + offset, src.data(), start, count, shift, y);
                op->shifted_span(got.data() + offset, src.data(), start, count, shift, y);
                ASSERT_EQ(got, expected) << name << " shifted: build " << static_cast<int>(isa) << " start "
                                         << start << " count " << count << " shift " << shift;
            }
        }
    }
}

// Tiles at the edges of what the registers hold (periods of 1-3, 31-33, 63-65 and 127-129
// indices) from every part of a source pixel and at every phase, over sources that are mostly or
// wholly the key: blocks and last blocks with no pixel to write must leave the destination as it
// is, and a short row or one of a screen's width ends where it should.
TEST(PixelIsa, tiles_at_the_edges_of_the_registers_and_of_the_key_match_the_rule_pixel_by_pixel)
{
    const OpFamily family;
    std::mt19937 rng(31);
    const int periods[] = {1, 2, 3, 31, 32, 33, 63, 64, 65, 127, 128, 129};
    const int counts[] = {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 70, 240, 480};
    std::vector<std::vector<std::uint16_t>> sources(3, std::vector<std::uint16_t>(700, key_colour));
    sources[1][37] = 0x1234;
    sources[1][90] = static_cast<std::uint16_t>(0x4321 | text_flag);
    sources[2] = random_pixels(rng, 700);
    const auto dst = random_pixels(rng, 520);
    for (const char* name : {"copy", "key copy", "half", "select"}) {
        const auto entry = std::find_if(
            family.ops.begin(), family.ops.end(), [&](const auto& op) { return op.first == name; });
        const PixelOp& op = *entry->second;
        for (int shift = 0; shift <= 4; ++shift)
            for (const int period : periods)
                for (const int count : counts) {
                    const int wrap_to = 32 + static_cast<int>(rng() % 16);
                    const int wrap_at = wrap_to + period;
                    const int start = rng() % 3 == 0 ? wrap_to - static_cast<int>(rng() % 20)
                                                     : wrap_to + static_cast<int>(rng() % period);
                    const auto& src = sources[rng() % sources.size()];
                    for (PixelIsa isa : all_isas()) {
                        ScopedPixelIsa scope(isa);
                        auto expected = dst, got = dst;
                        wrapped_by_pixels(
                            op, expected.data() + 1, src.data(), start, count, shift, wrap_to, wrap_at, 0);
                        op.wrapped_span(got.data() + 1, src.data(), start, count, shift, wrap_to, wrap_at, 0);
                        ASSERT_EQ(got, expected)
                            << name << ": build " << static_cast<int>(isa) << " start " << start << " count "
                            << count << " shift " << shift << " tile " << wrap_to << ".." << wrap_at;
                    }
                }
    }
}

// Rows of one tile one after another, as a picture's rows come: each row's blocks follow its
// own phase, length, shift and first pixel, whatever the row before it made, on either side of
// the longest row whose blocks are kept.
TEST(PixelIsa, rows_of_a_tile_one_after_another_each_match_the_rule)
{
    const OpFamily family;
    std::mt19937 rng(37);
    const auto src = random_pixels(rng, 700);
    const auto dst = random_pixels(rng, 1100);
    struct Row {
        int shift;
        int wrap_to;
        int period;
        int phase;
        int count;
    };
    const Row rows[] = {{0, 40, 3, 1, 40}, {0, 40, 3, 1, 480}, {0, 40, 3, 1, 40}, {0, 40, 3, 2, 480},
        {0, 40, 3, 2, 511}, {0, 40, 3, 2, 512}, {0, 40, 3, 2, 513}, {0, 40, 3, 2, 1000}, {0, 40, 3, 2, 512},
        {0, 41, 3, 2, 512}, {0, 40, 36, 35, 513}, {0, 40, 36, 35, 100}, {1, 40, 36, 35, 100},
        {1, 41, 36, 35, 100}, {1, 40, 72, 71, 480}, {1, 41, 72, 71, 480}, {2, 41, 72, 71, 480},
        {2, 41, 72, 71, 1000}, {4, 47, 1000, 999, 512}, {4, 47, 1000, 999, 1000}, {3, 47, 1000, 999, 512}};
    for (const char* name : {"key copy", "quarter"}) {
        const auto entry = std::find_if(
            family.ops.begin(), family.ops.end(), [&](const auto& op) { return op.first == name; });
        const PixelOp& op = *entry->second;
        for (PixelIsa isa : all_isas()) {
            ScopedPixelIsa scope(isa);
            for (const Row& row : rows) {
                const int start = row.wrap_to + row.phase, wrap_at = row.wrap_to + row.period;
                auto expected = dst, got = dst;
                wrapped_by_pixels(op, expected.data() + 1, src.data(), start, row.count, row.shift,
                    row.wrap_to, wrap_at, 0);
                op.wrapped_span(
                    got.data() + 1, src.data(), start, row.count, row.shift, row.wrap_to, wrap_at, 0);
                ASSERT_EQ(got, expected)
                    << name << ": build " << static_cast<int>(isa) << " shift " << row.shift << " tile "
                    << row.wrap_to << ".." << wrap_at << " phase " << row.phase << " count " << row.count;
            }
        }
    }
}

// A run that reads pixels of its own row as it rewrites them sees what it wrote before.
TEST(PixelIsa, tiled_and_enlarged_runs_over_their_own_source_go_in_index_order)
{
    const OpFamily family;
    std::mt19937 rng(29);
    for (const auto& entry : family.ops) {
        const std::string& name = entry.first;
        const PixelOp* op = entry.second;
        for (int trial = 0; trial < 40; ++trial) {
            const int shift = trial % 3, wrap_to = static_cast<int>(rng() % 8);
            const int wrap_at = wrap_to + 1 + static_cast<int>(rng() % 12);
            const int start = static_cast<int>(rng() % 30), count = static_cast<int>(rng() % 120);
            const int near = static_cast<int>(rng() % 16);
            const auto dst = random_pixels(rng, 200);
            for (PixelIsa isa : all_isas()) {
                ScopedPixelIsa scope(isa);
                auto expected = dst, got = dst;
                wrapped_by_pixels(
                    *op, expected.data() + near, expected.data(), start, count, shift, wrap_to, wrap_at, 0);
                op->wrapped_span(got.data() + near, got.data(), start, count, shift, wrap_to, wrap_at, 0);
                ASSERT_EQ(got, expected) << name << " wrapped in place " << static_cast<int>(isa);
                expected = dst, got = dst;
                shifted_by_pixels(*op, expected.data() + near, expected.data(), start, count, shift, 0);
                op->shifted_span(got.data() + near, got.data(), start, count, shift, 0);
                ASSERT_EQ(got, expected) << name << " shifted in place " << static_cast<int>(isa);
            }
        }
    }
}

// The rows of a picture in one call equal three runs a row over the rows the y runs name, for
// wide pictures and for narrow ones, whose rows are planned once for all of them.
TEST(PixelIsa, picture_rows_in_one_call_match_three_runs_a_row)
{
    const OpFamily family;
    constexpr int pitch = 400, rows = 40;
    std::mt19937 rng(31);
    auto random_runs = [&](int shift, int limit) {
        GrowRuns runs;
        runs.start_source = static_cast<int>(rng() % 10);
        runs.start_length = static_cast<int>(rng() % 12);
        const int tile = (tile_widths[rng() % std::size(tile_widths)] << shift) % (limit / 2) + 1;
        runs.wrap_to = runs.start_source + static_cast<int>(rng() % 10);
        // Now and then a middle of no source length, which is left as it is.
        runs.wrap_at = rng() % 10 == 0 ? runs.wrap_to : runs.wrap_to + tile;
        runs.middle_first = runs.wrap_to + static_cast<int>(rng() % static_cast<unsigned>(tile));
        runs.middle_length = static_cast<int>(rng() % (limit / 2));
        runs.end_source = runs.wrap_at + static_cast<int>(rng() % 6);
        runs.end_length = static_cast<int>(rng() % 12);
        return runs;
    };
    for (const auto& entry : family.ops) {
        const std::string& name = entry.first;
        const PixelOp* op = entry.second;
        for (int trial = 0; trial < 80; ++trial) {
            const int shift = trial % 3;
            const GrowRuns x = random_runs(shift, trial % 2 == 0 ? 300 : 40), y = random_runs(shift, 12);
            const int height = y.start_length + y.middle_length + y.end_length;
            if (height > rows)
                continue;
            const auto dst = random_pixels(rng, pitch * rows);
            const auto src = random_pixels(rng, pitch * 60);
            for (PixelIsa isa : all_isas()) {
                ScopedPixelIsa scope(isa);
                auto expected = dst, got = dst;
                grown_by_pixels(*op, expected.data(), src.data(), pitch, x, y, shift);
                op->grow_rows(got.data(), pitch * 2, src.data(), pitch * 2, x, y, shift);
                ASSERT_EQ(got, expected) << name << " build " << static_cast<int>(isa) << " shift " << shift;
            }
        }
    }
}

// Pictures drawn one after another with runs that differ in one part, or with another shift,
// each get their own rows, whatever was drawn before them.
TEST(PixelIsa, pictures_drawn_in_turn_with_nearly_the_same_runs_keep_their_own_rows)
{
    const CopyOp copy;
    const KeyHalfOp half;
    constexpr int pitch = 200, rows = 24;
    GrowRuns x;
    x.start_source = 1, x.start_length = 3, x.wrap_to = 4, x.wrap_at = 9, x.middle_first = 6;
    x.middle_length = 40, x.end_source = 9, x.end_length = 3;
    GrowRuns y;
    y.start_length = 4, y.wrap_to = 4, y.wrap_at = 8, y.middle_first = 4, y.middle_length = 12;
    y.end_source = 8, y.end_length = 4;
    auto changed = [&](auto change) {
        GrowRuns runs = x;
        change(runs);
        return runs;
    };
    const GrowRuns turns[]
        = {x, changed([](GrowRuns& r) { r.wrap_to = 5; }), changed([](GrowRuns& r) { r.middle_first = 7; }),
            changed([](GrowRuns& r) { r.end_source = 10; }), changed([](GrowRuns& r) { r.start_source = 0; }),
            changed([](GrowRuns& r) { r.middle_length = 41; }), x};
    std::mt19937 rng(5);
    const auto src = random_pixels(rng, pitch * 60);
    for (PixelIsa isa : all_isas()) {
        ScopedPixelIsa scope(isa);
        for (int shift = 0; shift < 3; ++shift)
            for (const GrowRuns& runs : turns)
                for (const PixelOp* op :
                    {static_cast<const PixelOp*>(&copy), static_cast<const PixelOp*>(&half)}) {
                    const auto dst = random_pixels(rng, pitch * rows);
                    auto expected = dst, got = dst;
                    grown_by_pixels(*op, expected.data(), src.data(), pitch, runs, y, shift);
                    op->grow_rows(got.data(), pitch * 2, src.data(), pitch * 2, runs, y, shift);
                    ASSERT_EQ(got, expected) << "build " << static_cast<int>(isa) << " shift " << shift;
                }
    }
}

TEST(PixelIsa, vector_builds_of_every_operation_match_the_plain_loops_on_random_spans)
{
    if (vector_isas().empty())
        GTEST_SKIP() << "no vector unit";
    const OpFamily family;
    std::mt19937 rng(7);

    const int fixed_steps[] = {0, 1, 300, 512, 1000, 1023, 1024, 1025, 2048, 3000};
    for (const auto& entry : family.ops) {
        const std::string& name = entry.first;
        const PixelOp* op = entry.second;
        for (int trial = 0; trial < 60; ++trial) {
            const auto dst = random_pixels(rng, 180);
            const auto src = random_pixels(rng, 520);
            const int offset = static_cast<int>(rng() % 4), count = static_cast<int>(rng() % 150);
            const int src_x = static_cast<int>(rng() % 80) - 10, src_y = static_cast<int>(rng() % 6) - 1;
            const int step = trial < 10 ? fixed_steps[trial] : static_cast<int>(rng() % 3100);
            const int position = static_cast<int>(rng() % 4096);
            const int shift = static_cast<int>(rng() % 3), wrap_to = static_cast<int>(rng() % 40);
            const int wrap_at = wrap_to + 1 + static_cast<int>(rng() % 60);
            const int start = wrap_to + static_cast<int>(rng() % static_cast<unsigned>(wrap_at - wrap_to));
            const std::uint16_t* s = src.data();
            expect_builds_agree(
                dst, [&](std::uint16_t* d) { op->span(d + offset, d + offset + count, s + 3, src_x, src_y); },
                name + " span");
            expect_builds_agree(
                dst,
                [&](std::uint16_t* d) {
                    op->stretch_span(d + offset, d + offset + count, s, position, step, src_y);
                },
                name + " stretch step " + std::to_string(step));
            // A run may read pixels of its own row as it rewrites them.
            const int near = static_cast<int>(rng() % 9), near_step = static_cast<int>(rng() % 1100);
            expect_builds_agree(
                dst,
                [&](std::uint16_t* d) { op->span(d + offset, d + offset + count, d + near, src_x, src_y); },
                name + " span in place");
            expect_builds_agree(
                dst,
                [&](std::uint16_t* d) {
                    op->stretch_span(
                        d + offset, d + offset + count, d + near, position & 1023, near_step, src_y);
                },
                name + " stretch in place step " + std::to_string(near_step));
            expect_builds_agree(
                dst, [&](std::uint16_t* d) { op->shifted_span(d + offset, s, start, count, shift, src_y); },
                name + " shifted");
            expect_builds_agree(
                dst,
                [&](std::uint16_t* d) {
                    op->wrapped_span(d + offset, s, start, count, shift, wrap_to, wrap_at, src_y);
                },
                name + " wrapped");
        }
    }
}

TEST(PixelIsa, vector_builds_of_fills_match_the_plain_loops_at_every_alignment)
{
    if (vector_isas().empty())
        GTEST_SKIP() << "no vector unit";
    std::mt19937 rng(11);
    std::vector<std::unique_ptr<FillOp>> fills;
    fills.push_back(std::make_unique<SolidFillOp>(0x1234));
    // Seventeen levels run from 0 to 256 in steps of 16, with both ends included.
    for (int level = 0; level <= 16; ++level)
        fills.push_back(std::make_unique<FadeOp>(level * 16));
    for (const auto& fill : fills) {
        for (int trial = 0; trial < 40; ++trial) {
            const auto start = random_pixels(rng, 200);
            // The end is at most 4 + 189 = 193 of 200 pixels and may equal the beginning, which
            // makes an empty fill.
            const int begin = static_cast<int>(rng() % 5), end = begin + static_cast<int>(rng() % 190);
            expect_builds_agree(
                start, [&](std::uint16_t* d) { fill->fill(d + begin, d + end); }, "fill");
        }
    }
}

// A solid rectangle's stores are chosen once for all its rows by their width: each width class
// and its edges, at odd starts, with the pixels either side of every row left as they were.
TEST(PixelIsa, solid_rectangles_of_every_width_fill_their_rows_and_nothing_beside_them)
{
    constexpr int pitch = 520, rows = 3;
    std::vector<int> widths;
    for (int w = 1; w <= 70; ++w)
        widths.push_back(w);
    for (int w : {127, 128, 129, 224, 480, 511})
        widths.push_back(w);
    std::mt19937 rng(43);
    const auto start = random_pixels(rng, pitch * rows);
    std::vector<PixelIsa> isas = vector_isas();
    isas.push_back(PixelIsa::plain);
    const SolidFillOp fill(0x2468);
    for (PixelIsa isa : isas)
        for (int width : widths)
            for (int left : {0, 1, 3}) {
                ScopedPixelIsa scope(isa);
                std::vector<std::uint16_t> pixels = start;
                fill.fill_rows(pixels.data() + left, width, rows, pitch * 2);
                std::vector<std::uint16_t> expected = start;
                for (int y = 0; y < rows; ++y)
                    std::fill_n(expected.begin() + y * pitch + left, width, std::uint16_t {0x2468});
                ASSERT_EQ(pixels, expected)
                    << "width " << width << " from " << left << " in build " << static_cast<int>(isa);
            }
}

TEST(PixelIsa, choosing_a_build_the_processor_lacks_takes_the_widest_it_has)
{
    // On a processor without this unit the request must come down to the best build; where the
    // unit exists, both sides are simply equal.
    ScopedPixelIsa scope(PixelIsa::avx512);
    EXPECT_EQ(pixel_isa(), best_pixel_isa());
    // A narrower build is taken as asked. The scope's destructor puts the best one back for the
    // tests that follow.
    set_pixel_isa(PixelIsa::plain);
    EXPECT_EQ(pixel_isa(), PixelIsa::plain);
}

// Rows planned into blocks: every width from 1 to past two blocks and the widths of screens,
// drawn whole, as a tile entered at a phase (a clip), with borders or without, at shifts 0-2.
TEST(PixelIsa, planned_picture_rows_match_three_runs_a_row_at_every_width)
{
    const OpFamily family;
    const std::vector<const PixelOp*> ops {&family.copy, &family.key_copy, &family.half, &family.flag};
    constexpr int pitch = 600, rows = 6;
    std::vector<int> widths;
    for (int w = 1; w <= 70; ++w)
        widths.push_back(w);
    for (int w : {95, 96, 97, 127, 128, 129, 200, 239, 240, 241})
        widths.push_back(w);
    struct Shape {
        int border;
        int tile;
        int phase;
    };
    // Drawn whole (a tile as wide as the row), tiles that divide 32 and others, phases, borders.
    const Shape shapes[] = {{0, 0, 0}, {0, 8, 0}, {0, 8, 3}, {0, 1, 0}, {0, 4, 1}, {0, 32, 5}, {0, 3, 2},
        {0, 12, 7}, {4, 4, 0}, {5, 8, 2}, {3, 6, 4}};
    std::mt19937 rng(37);
    const auto src = random_pixels(rng, pitch * 8);
    GrowRuns y;
    y.start_length = 1, y.wrap_to = 1, y.wrap_at = 3, y.middle_first = 1, y.middle_length = rows - 2;
    y.end_source = 3, y.end_length = 1;
    for (int shift = 0; shift < 3; ++shift)
        for (const Shape& shape : shapes)
            for (const int width : widths) {
                const int border = std::min(shape.border, (width - 1) / 2);
                const int tile = shape.tile > 0 ? shape.tile : width;
                GrowRuns x;
                x.start_source = 2 << shift, x.start_length = border;
                x.wrap_to = x.start_source + border, x.wrap_at = x.wrap_to + (tile << shift);
                x.middle_first = x.wrap_to + ((shape.phase % tile) << shift);
                x.middle_length = width - 2 * border;
                x.end_source = x.wrap_at, x.end_length = border;
                GrowRuns rows_of = y;
                rows_of.start_source <<= shift, rows_of.wrap_to <<= shift, rows_of.wrap_at <<= shift;
                rows_of.middle_first <<= shift, rows_of.end_source <<= shift;
                for (const PixelOp* op : ops) {
                    const auto dst = random_pixels(rng, pitch * rows);
                    std::vector<std::uint16_t> expected = dst;
                    grown_by_pixels(*op, expected.data(), src.data(), pitch, x, rows_of, shift);
                    for (PixelIsa isa : vector_isas()) {
                        ScopedPixelIsa scope(isa);
                        auto got = dst;
                        op->grow_rows(got.data(), pitch * 2, src.data(), pitch * 2, x, rows_of, shift);
                        ASSERT_EQ(got, expected)
                            << "build " << static_cast<int>(isa) << " width " << width << " tile " << tile
                            << " phase " << shape.phase << " border " << border << " shift " << shift;
                    }
                }
            }
}

// Rows of spans in one call equal one span a row in order, also where the source rows are the
// destination's own, a row or a few pixels before or after, so that later rows read earlier ones.
TEST(PixelIsa, rows_of_spans_in_one_call_match_a_span_a_row)
{
    const OpFamily family;
    constexpr int pitch = 100, rows = 8;
    std::mt19937 rng(41);
    const int offsets[] = {0, 3, -3, pitch, -pitch, pitch + 40, 1, -1};
    for (const auto& entry : family.ops)
        for (int trial = 0; trial < 24; ++trial) {
            const int width = 1 + static_cast<int>(rng() % 90), height = 1 + static_cast<int>(rng() % 5);
            const int src_x = static_cast<int>(rng() % 8), src_y = static_cast<int>(rng() % 4);
            const int from
                = trial % 3 == 0 ? -1 : offsets[static_cast<std::size_t>(trial) % std::size(offsets)];
            const auto start = random_pixels(rng, pitch * rows * 2);
            const auto other = random_pixels(rng, pitch * rows);
            for (PixelIsa isa : all_isas()) {
                ScopedPixelIsa scope(isa);
                auto expected = start, got = start;
                const int at = pitch * rows / 2 + 5;
                auto source_of = [&](std::vector<std::uint16_t>& pixels) {
                    return from == -1 ? other.data() : pixels.data() + at + from;
                };
                for (int k = 0; k < height; ++k)
                    entry.second->span(expected.data() + at + k * pitch,
                        expected.data() + at + k * pitch + width, source_of(expected) + k * pitch, src_x,
                        src_y + k);
                entry.second->span_rows(
                    got.data() + at, pitch * 2, source_of(got), pitch * 2, width, height, src_x, src_y);
                ASSERT_EQ(got, expected) << entry.first << " build " << static_cast<int>(isa) << " width "
                                         << width << " source at " << from;
            }
        }
}

// The rows of a picture in one call, whatever way its rows wrap, give what a row at a time
// through the three spans gives: a middle entered at a phase, one that starts at or past the
// row it wraps at (and so never wraps), a tile of one row, a middle with nothing to tile, and
// a start before the tile.
TEST(PixelIsa, picture_rows_in_one_call_match_a_row_at_a_time_however_the_rows_wrap)
{
    struct Rows {
        const char* what;
        GrowRuns y;
    };
    const Rows row_shapes[] = {
        {"phase", runs(0, 2, 5, 9, 3, 7, 7, 2)},
        {"start at wrap_at", runs(0, 1, 7, 4, 3, 7, 8, 1)},
        {"start past wrap_at", runs(0, 1, 8, 3, 3, 7, 9, 1)},
        {"one-row tile", runs(0, 2, 4, 6, 4, 5, 6, 2)},
        {"nothing to tile", runs(0, 2, 4, 6, 4, 4, 6, 2)},
        {"start before the tile", runs(0, 0, 1, 10, 3, 6, 8, 1)},
        {"middle only", runs(0, 0, 2, 12, 2, 5, 0, 0)},
    };
    const GrowRuns columns[] = {
        runs(0, 4, 4, 18, 4, 8, 8, 4), // the skins' panels: tile of 4 between borders of 4
        runs(1, 2, 5, 30, 3, 6, 6, 3), // a tile entered at a phase
        runs(0, 0, 0, 12, 0, 12, 0, 0), // drawn whole
    };
    const CopyOp copy;
    const KeyCopyOp key_copy;
    const KeyHalfOp half;
    const std::vector<const PixelOp*> ops {&copy, &key_copy, &half};
    constexpr int pitch = 96, source_rows = 24;
    std::mt19937 rng(53);
    const auto source = random_pixels(rng, pitch * source_rows);
    for (int shift = 0; shift < 2; ++shift)
        for (const Rows& shape : row_shapes)
            for (const GrowRuns& x : columns)
                for (const PixelOp* op : ops) {
                    const GrowRuns& y = shape.y;
                    const int rows = y.start_length + y.middle_length + y.end_length;
                    const auto start = random_pixels(rng, static_cast<std::size_t>(pitch * rows));
                    auto expected = start;
                    op->PixelOp::grow_rows(expected.data(), pitch * 2, source.data(), pitch * 2, x, y, shift);
                    for (PixelIsa isa : all_isas()) {
                        ScopedPixelIsa scope(isa);
                        auto got = start;
                        op->grow_rows(got.data(), pitch * 2, source.data(), pitch * 2, x, y, shift);
                        ASSERT_EQ(got, expected) << shape.what << ", build " << static_cast<int>(isa)
                                                 << ", shift " << shift << ", width " << x.middle_length;
                    }
                }
}
