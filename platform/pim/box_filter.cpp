#include "platform/pim/box_filter.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// The source range [begin, end) that destination pixel i covers along one axis.
struct Span {
    int begin = 0;
    int end = 0;
};

std::vector<Span> spans(int source, int out)
{
    std::vector<Span> made(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        const int begin = static_cast<int>(static_cast<long long>(i) * source / out);
        made[static_cast<std::size_t>(i)]
            = {begin, std::max(begin + 1, static_cast<int>(static_cast<long long>(i + 1) * source / out))};
    }
    return made;
}

// Division of a channel sum by the pixel count n through a multiply: exact for every sum below
// 64 n (six bits a channel) as long as n stays below 2^17; larger counts divide.
class Divider {
public:
    explicit Divider(unsigned count)
        : n(count)
        , factor(count < exact_below ? (std::uint64_t {1} << shift) / count + 1 : 0)
    {
    }
    unsigned operator()(unsigned sum) const
    {
        return factor != 0 ? static_cast<unsigned>(sum * factor >> shift) : sum / n;
    }

private:
    static constexpr unsigned shift = 40;
    static constexpr unsigned exact_below = 1u << 17;
    unsigned n = 1;
    std::uint64_t factor = 0;
};

struct Sums {
    std::vector<unsigned> r, g, b;
    explicit Sums(std::size_t size)
        : r(size)
        , g(size)
        , b(size)
    {
    }
};

// The channel sums of each source column over the rows of one band.
void sum_columns(const Frame& source, Span rows, Sums& columns)
{
    std::fill(columns.r.begin(), columns.r.end(), 0u);
    std::fill(columns.g.begin(), columns.g.end(), 0u);
    std::fill(columns.b.begin(), columns.b.end(), 0u);
    for (int sy = rows.begin; sy < rows.end; ++sy) {
        const std::uint16_t* row = source.pixels.data() + static_cast<std::size_t>(sy) * source.width;
        for (int sx = 0; sx < source.width; ++sx) {
            const std::uint16_t p = row[sx];
            columns.r[static_cast<std::size_t>(sx)] += p >> 11;
            columns.g[static_cast<std::size_t>(sx)] += (p >> 5) & 0x3F;
            columns.b[static_cast<std::size_t>(sx)] += p & 0x1F;
        }
    }
}

// The three channel sums in one word, 21 bits each, for blocks small enough that no sum
// reaches into the next channel's bits.
constexpr int packed_field = 21;
constexpr unsigned packed_below = 1u << 15;
constexpr std::uint64_t field_mask = (std::uint64_t {1} << packed_field) - 1;

void sum_packed_columns(const Frame& source, Span rows, std::vector<std::uint64_t>& columns)
{
    std::fill(columns.begin(), columns.end(), 0u);
    for (int sy = rows.begin; sy < rows.end; ++sy) {
        const std::uint16_t* row = source.pixels.data() + static_cast<std::size_t>(sy) * source.width;
        for (int sx = 0; sx < source.width; ++sx) {
            const std::uint64_t p = row[sx];
            columns[static_cast<std::size_t>(sx)]
                += (p >> 11) << (2 * packed_field) | ((p >> 5) & 0x3F) << packed_field | (p & 0x1F);
        }
    }
}

// Blocks of fewer pixels than this take the short path below: a channel's sum over a block,
// at most 63 n, fits 16 bits, and its division by n is a 32-bit multiply, since 2^26 exceeds
// 63 n^2 and the product never rounds past the next quotient.
constexpr unsigned small_block_below = 1024;
constexpr unsigned small_shift = 26;

std::uint32_t small_factor(unsigned count)
{
    return (std::uint32_t {1} << small_shift) / count + 1;
}

// The channels of one band in 16-bit lanes, summed down the band's rows and then along the
// row: the sums may wrap, but the difference of two is a block's exact sum.
struct BandSums {
    explicit BandSums(std::size_t width)
        : r(width)
        , g(width)
        , b(width)
    {
    }
    std::vector<std::uint16_t> r, g, b;
};

void sum_band(const Frame& source, Span rows, BandSums& sums)
{
    const auto width = static_cast<std::size_t>(source.width);
    std::uint16_t* r = sums.r.data();
    std::uint16_t* g = sums.g.data();
    std::uint16_t* b = sums.b.data();
    std::fill(sums.r.begin(), sums.r.end(), std::uint16_t {0});
    std::fill(sums.g.begin(), sums.g.end(), std::uint16_t {0});
    std::fill(sums.b.begin(), sums.b.end(), std::uint16_t {0});
    for (int sy = rows.begin; sy < rows.end; ++sy) {
        const std::uint16_t* row = source.pixels.data() + static_cast<std::size_t>(sy) * width;
        for (std::size_t sx = 0; sx < width; ++sx) {
            const std::uint16_t p = row[sx];
            r[sx] = static_cast<std::uint16_t>(r[sx] + (p >> 11));
            g[sx] = static_cast<std::uint16_t>(g[sx] + ((p >> 5) & 0x3F));
            b[sx] = static_cast<std::uint16_t>(b[sx] + (p & 0x1F));
        }
    }
    std::uint16_t rr = 0, rg = 0, rb = 0;
    for (std::size_t sx = 0; sx < width; ++sx) {
        r[sx] = rr = static_cast<std::uint16_t>(rr + r[sx]);
        g[sx] = rg = static_cast<std::uint16_t>(rg + g[sx]);
        b[sx] = rb = static_cast<std::uint16_t>(rb + b[sx]);
    }
}

std::uint32_t block_sum(const std::vector<std::uint16_t>& running, std::size_t begin, std::size_t end)
{
    return static_cast<std::uint16_t>(running[end - 1] - (begin == 0 ? 0 : running[begin - 1]));
}

// Blocks of fewer than small_block_below pixels, with the factors of each band height made once.
void filter_small_blocks(const Frame& source, const std::vector<Span>& columns,
    const std::vector<Span>& bands, int highest, Frame& out)
{
    const std::size_t width = columns.size();
    std::vector<std::uint32_t> factors(width * static_cast<std::size_t>(highest));
    for (int h = 1; h <= highest; ++h)
        for (std::size_t x = 0; x < width; ++x)
            factors[static_cast<std::size_t>(h - 1) * width + x]
                = small_factor(static_cast<unsigned>((columns[x].end - columns[x].begin) * h));
    BandSums sums(static_cast<std::size_t>(source.width));
    for (std::size_t y = 0; y < bands.size(); ++y) {
        const Span rows = bands[y];
        sum_band(source, rows, sums);
        const std::uint32_t* factor
            = factors.data() + static_cast<std::size_t>(rows.end - rows.begin - 1) * width;
        std::uint16_t* row = out.pixels.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            const auto begin = static_cast<std::size_t>(columns[x].begin);
            const auto end = static_cast<std::size_t>(columns[x].end);
            const std::uint32_t r = block_sum(sums.r, begin, end) * factor[x] >> small_shift;
            const std::uint32_t g = block_sum(sums.g, begin, end) * factor[x] >> small_shift;
            const std::uint32_t b = block_sum(sums.b, begin, end) * factor[x] >> small_shift;
            row[x] = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
        }
    }
}

} // namespace

Frame box_filtered(const Frame& source, int width, int height)
{
    Frame out = Frame::black(width, height);
    if (source.empty() || width <= 0 || height <= 0)
        return out;
    const std::vector<Span> columns = spans(source.width, width);
    // Pixels of one row cover only a few different widths: one divider each per band.
    std::vector<int> widths;
    std::vector<std::size_t> width_of(columns.size());
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const int w = columns[x].end - columns[x].begin;
        auto found = std::find(widths.begin(), widths.end(), w);
        width_of[x] = static_cast<std::size_t>(found - widths.begin());
        if (found == widths.end())
            widths.push_back(w);
    }
    const std::vector<Span> bands = spans(source.height, height);
    const int widest = *std::max_element(widths.begin(), widths.end());
    int highest = 0;
    for (const Span rows : bands)
        highest = std::max(highest, rows.end - rows.begin);
    if (static_cast<long long>(widest) * highest < small_block_below) {
        filter_small_blocks(source, columns, bands, highest, out);
        return out;
    }
    const bool packed = static_cast<long long>(widest) * highest < packed_below;
    std::vector<std::uint64_t> packed_sums(packed ? static_cast<std::size_t>(source.width) : 0);
    Sums sums(packed ? 0 : static_cast<std::size_t>(source.width));
    std::vector<Divider> dividers;
    for (int y = 0; y < height; ++y) {
        const Span rows = bands[static_cast<std::size_t>(y)];
        if (packed)
            sum_packed_columns(source, rows, packed_sums);
        else
            sum_columns(source, rows, sums);
        dividers.clear();
        for (const int w : widths)
            dividers.emplace_back(static_cast<unsigned>(w * (rows.end - rows.begin)));
        std::uint16_t* row = out.pixels.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const Span span = columns[static_cast<std::size_t>(x)];
            unsigned r = 0, g = 0, b = 0;
            if (packed) {
                std::uint64_t all = 0;
                for (int sx = span.begin; sx < span.end; ++sx)
                    all += packed_sums[static_cast<std::size_t>(sx)];
                r = static_cast<unsigned>(all >> (2 * packed_field));
                g = static_cast<unsigned>((all >> packed_field) & field_mask);
                b = static_cast<unsigned>(all & field_mask);
            } else {
                for (int sx = span.begin; sx < span.end; ++sx) {
                    r += sums.r[static_cast<std::size_t>(sx)];
                    g += sums.g[static_cast<std::size_t>(sx)];
                    b += sums.b[static_cast<std::size_t>(sx)];
                }
            }
            const Divider& divide = dividers[width_of[static_cast<std::size_t>(x)]];
            row[x] = static_cast<std::uint16_t>(divide(r) << 11 | divide(g) << 5 | divide(b));
        }
    }
    return out;
}

} // namespace platform
