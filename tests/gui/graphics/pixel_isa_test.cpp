/*
 * Runs the same drawing call through the plain loops and through each vector build the processor
 * supports, and requires identical buffers. The build in use is a process-wide setting, switched
 * by a scope object around each draw. Inputs come from generators with fixed seeds, weighted
 * towards key and flagged pixels, so a failing trial comes up again on the next run. Buffers are
 * longer than the runs drawn, which exposes writes outside a run as well as wrong pixels within
 * it.
 */
#include "gui/graphics/pixel_isa.h"

#include "gui/graphics/mask_op.h"
#include "gui/graphics/pixel_ops.h"

#include <functional>
#include <gtest/gtest.h>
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

} // namespace

TEST(PixelIsa, vector_builds_of_every_operation_match_the_plain_loops_on_random_spans)
{
    if (vector_isas().empty())
        GTEST_SKIP() << "no vector unit";
    auto mask_surface = platform::create_memory_surface(64, 4);
    std::mt19937 rng(7);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x)
            mask_surface->row(y)[x] = static_cast<std::uint16_t>(rng());
    const MaskOp mask(Picture::from_surface(std::move(mask_surface)));
    const CopyOp copy;
    const KeyCopyOp key_copy;
    const KeyQuarterOp quarter;
    const KeyHalfOp half;
    const KeyThreeQuarterOp three;
    const TextSelectOp select;
    const TintOp tint(200, 100, 50);
    const TintOrOp tint_or(10, 255, 128);
    const FlagChangedOp flag;
    const AlphaOp alpha(130);
    // Eight shades cover each combination of three flag bits, from 0 to 0x1C0.
    std::vector<ShadeOp> shades;
    for (int parts = 0; parts < 8; ++parts)
        shades.emplace_back(parts << 6);
    std::vector<std::pair<std::string, const PixelOp*>> ops {{"copy", &copy}, {"key copy", &key_copy},
        {"quarter", &quarter}, {"half", &half}, {"three quarters", &three}, {"select", &select},
        {"tint", &tint}, {"tint or", &tint_or}, {"flag changed", &flag}, {"alpha", &alpha}, {"mask", &mask}};
    // The list keeps pointers into shades, so that vector has to be complete first; growing it
    // later would move its elements.
    for (const auto& shade : shades)
        ops.emplace_back("shade " + std::to_string(shade.flags()), &shade);

    // The first ten trials of each operation take these steps in turn, so a step of 0 and the
    // values on either side of 1024 are sure to be tested. Later trials draw from 0 to 3099.
    const int fixed_steps[] = {0, 1, 300, 512, 1000, 1023, 1024, 1025, 2048, 3000};
    for (const auto& entry : ops) {
        const std::string& name = entry.first;
        const PixelOp* op = entry.second;
        for (int trial = 0; trial < 60; ++trial) {
            // A run ends at most at 3 + 149 = 152, which leaves at least 28 pixels behind it to
            // catch stray writes.
            const auto dst = random_pixels(rng, 180);
            const auto src = random_pixels(rng, 520);
            // The count may be 0, in which case no build may write anything.
            const int offset = static_cast<int>(rng() % 4), count = static_cast<int>(rng() % 150);
            // These range from -10 to 69 and from -1 to 4, so the positions also fall outside the
            // 64 x 4 mask on each side.
            const int src_x = static_cast<int>(rng() % 80) - 10, src_y = static_cast<int>(rng() % 6) - 1;
            const int step = trial < 10 ? fixed_steps[trial] : static_cast<int>(rng() % 3100);
            const int position = static_cast<int>(rng() % 4096);
            const int shift = static_cast<int>(rng() % 3), wrap_to = static_cast<int>(rng() % 40);
            // The added 1 keeps wrap_at above wrap_to, so the tile has 1 to 60 pixels. It also
            // keeps the modulus below from being zero, and start always lies inside the tile.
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
            // The source begins 0 to 8 pixels into the buffer and the target 0 to 3. Where the
            // source lies behind, as with near 1 and offset 3, the run reads pixels it has already
            // written. A build that loads many pixels at once must still match the one-by-one
            // result.
            expect_builds_agree(
                dst,
                [&](std::uint16_t* d) { op->span(d + offset, d + offset + count, d + near, src_x, src_y); },
                name + " span in place");
            // Position and step are kept smaller than in the stretch above, because the source is
            // now the 180-pixel target buffer and not the 520 pixels of src.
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
