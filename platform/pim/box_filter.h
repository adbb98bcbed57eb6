#pragma once

// Shrinks or grows an RGB565 picture to a thumbnail: each destination pixel is the average of
// the source pixels it covers (at least one), so that a photo made small keeps its colours
// instead of a sampled few. Each channel's average is truncated.

#include "platform/display/frame.h"

#include <cstdint>
#include <vector>

namespace platform {

Frame box_filtered(const Frame& source, int width, int height);

// The same filter fed one source row at a time, top to bottom, so that a decoder can hand it
// its rows as it makes them instead of a whole picture.
class BoxFilter {
public:
    BoxFilter(int source_width, int source_height, int width, int height);

    void add_row(const std::uint16_t* row);
    // A row of 8-bit red, green, blue and a padding byte a pixel, cut to RGB565 first.
    void add_rgbx_row(const unsigned char* row);
    // The thumbnail, once every source row has been added; black where rows are missing.
    Frame take() { return std::move(out); }

    struct Span {
        int begin = 0;
        int end = 0;
    };

private:
    // How a source column's channel sums over a band are kept: the three in one 32-bit word for
    // blocks of a few pixels, in one 64-bit word for larger ones, a word each for the largest.
    enum class Sums { tiny, packed, wide };

    template<typename Channels> void add(Channels channels);
    void row_added();
    void emit(std::uint16_t* row, int rows_summed);
    template<typename Layout, int gathered> void emit_packed(std::uint16_t* row, int rows_summed);
    template<typename Layout> void emit_packed(std::uint16_t* row, int rows_summed);
    void emit_wide(std::uint16_t* row, int rows_summed);

    Frame out;
    int source_width = 0;
    std::vector<Span> columns;
    std::vector<Span> bands;
    Sums kind = Sums::tiny;
    // Blocks at most this wide are summed from the columns listed for each, with no loop over the
    // block (0 when wider ones are summed column by column).
    int gathered = 0;
    // Per destination column, gathered entries: its source columns, then the column of nothing
    // past the last.
    std::vector<std::uint32_t> gather;
    int fewest_rows = 1;
    // Per band height from fewest_rows on and destination column: the multiplier that divides a
    // block's packed channel sums by its pixel count.
    std::vector<std::uint64_t> factors;
    // Each source column's channel sums over the band's rows so far, with the column of nothing.
    std::vector<std::uint32_t> tiny_sums;
    std::vector<std::uint64_t> packed_sums;
    std::vector<std::uint32_t> wide_r, wide_g, wide_b;
    int next_row = 0;
    std::size_t next_band = 0;
};

} // namespace platform
