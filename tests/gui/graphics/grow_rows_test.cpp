#include "gui/graphics/pixel_ops.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace gui;

namespace {

class ScopedPixelIsa {
public:
    explicit ScopedPixelIsa(PixelIsa isa) { set_pixel_isa(isa); }
    ~ScopedPixelIsa() { set_pixel_isa(best_pixel_isa()); }
};

GrowRuns runs(int start_source, int start_length, int middle_first, int middle_length, int wrap_to,
    int wrap_at, int end_source, int end_length)
{
    return {
        start_source, start_length, middle_first, middle_length, wrap_to, wrap_at, end_source, end_length};
}

} // namespace

// The rows of a picture in one call, whatever way its rows wrap, give what a row at a time
// through the three spans gives: a middle entered at a phase, one that starts at or past the
// row it wraps at (and so never wraps), a tile of one row, a middle with nothing to tile, and
// a start before the tile.
TEST(GrowRows, rows_in_one_call_match_a_row_at_a_time_however_the_rows_wrap)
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
    auto random_pixels = [&](int count) {
        std::vector<std::uint16_t> pixels(static_cast<std::size_t>(count));
        for (auto& pixel : pixels)
            pixel = rng() % 5 == 0 ? key_colour : static_cast<std::uint16_t>(rng());
        return pixels;
    };
    const auto source = random_pixels(pitch * source_rows);
    for (int shift = 0; shift < 2; ++shift)
        for (const Rows& shape : row_shapes)
            for (const GrowRuns& x : columns)
                for (const PixelOp* op : ops) {
                    const GrowRuns& y = shape.y;
                    const int rows = y.start_length + y.middle_length + y.end_length;
                    const auto start = random_pixels(pitch * rows);
                    auto expected = start;
                    op->PixelOp::grow_rows(expected.data(), pitch * 2, source.data(), pitch * 2, x, y, shift);
                    for (PixelIsa isa : {PixelIsa::plain, PixelIsa::avx2, PixelIsa::avx512}) {
                        if (isa > best_pixel_isa())
                            continue;
                        ScopedPixelIsa scope(isa);
                        auto got = start;
                        op->grow_rows(got.data(), pitch * 2, source.data(), pitch * 2, x, y, shift);
                        ASSERT_EQ(got, expected) << shape.what << ", build " << static_cast<int>(isa)
                                                 << ", shift " << shift << ", width " << x.middle_length;
                    }
                }
}
