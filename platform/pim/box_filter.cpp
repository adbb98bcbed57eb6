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
