#include "platform/pim/box_filter.h"

#include <algorithm>

namespace platform {

namespace {

using Span = BoxFilter::Span;

// The source range [begin, end) that destination pixel i covers along one axis. Shrinking, the
// ranges follow one another without a gap; growing, each is one source pixel.
std::vector<Span> spans(int source, int out)
{
    std::vector<Span> made(static_cast<std::size_t>(std::max(out, 0)));
    if (out <= 0)
        return made;
    // Each begin is i * source / out, stepped without a division a pixel.
    const int step = source / out;
    const int left = source % out;
    int begin = 0;
    int carried = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        int next = begin + step;
        carried += left;
        if (carried >= out) {
            carried -= out;
            ++next;
        }
        made[i] = {begin, std::max(begin + 1, next)};
        begin = next;
    }
    return made;
}

// Division of a channel sum by the pixel count n through a multiply: exact for every sum below
// 64 n (six bits a channel) as long as n stays below 2^17; larger counts divide.
constexpr unsigned divide_shift = 40;

std::uint64_t divide_factor(unsigned count)
{
    return (std::uint64_t {1} << divide_shift) / count + 1;
}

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

// Blocks of fewer pixels than this keep the three channel sums of a column in one word, 21
// bits each, as no block's sum reaches into the next channel's bits; larger blocks keep a word a
// channel.
constexpr int packed_field = 21;
constexpr unsigned packed_below = 1u << 15;
constexpr std::uint64_t field_mask = (std::uint64_t {1} << packed_field) - 1;
// Blocks at most this wide are summed from a list of their columns.
constexpr int gathered_up_to = 4;

// Blocks of fewer pixels than this are small: a channel's sum over one, at most 63 n, fits 16
// bits, and its division by n is a 32-bit multiply, since 2^26 exceeds 63 n^2 and the product
// never rounds past the next quotient.
constexpr unsigned small_below = 1024;
constexpr unsigned small_shift = 26;

std::uint32_t small_factor(unsigned count)
{
    return (std::uint32_t {1} << small_shift) / count + 1;
}

std::uint16_t divide_channels(std::uint64_t all, std::uint32_t factor)
{
    const auto r = static_cast<std::uint32_t>(all >> (2 * packed_field)) * factor >> small_shift;
    const auto g = static_cast<std::uint32_t>((all >> packed_field) & field_mask) * factor >> small_shift;
    const auto b = static_cast<std::uint32_t>(all & field_mask) * factor >> small_shift;
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

std::uint16_t divide_channels(std::uint64_t all, std::uint64_t factor)
{
    const std::uint64_t r = (all >> (2 * packed_field)) * factor >> divide_shift;
    const std::uint64_t g = ((all >> packed_field) & field_mask) * factor >> divide_shift;
    const std::uint64_t b = (all & field_mask) * factor >> divide_shift;
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

struct Rgb565Channels {
    const std::uint16_t* row;
    unsigned r(int x) const { return row[x] >> 11u; }
    unsigned g(int x) const { return (row[x] >> 5u) & 0x3Fu; }
    unsigned b(int x) const { return row[x] & 0x1Fu; }
};

// The top bits of each channel, as the decoder's output is cut to RGB565.
struct RgbxChannels {
    const unsigned char* row;
    unsigned r(int x) const { return row[4 * x] >> 3u; }
    unsigned g(int x) const { return row[4 * x + 1] >> 2u; }
    unsigned b(int x) const { return row[4 * x + 2] >> 3u; }
};

} // namespace

BoxFilter::BoxFilter(int source_width, int source_height, int width, int height)
    : out(Frame::black(width, height))
    , source_width(source_width)
{
    if (source_width <= 0 || source_height <= 0 || width <= 0 || height <= 0)
        return;
    columns = spans(source_width, width);
    bands = spans(source_height, height);
    int widest = 0;
    for (const Span span : columns)
        widest = std::max(widest, span.end - span.begin);
    int most_rows = 0;
    fewest_rows = bands.front().end - bands.front().begin;
    for (const Span rows : bands) {
        most_rows = std::max(most_rows, rows.end - rows.begin);
        fewest_rows = std::min(fewest_rows, rows.end - rows.begin);
    }
    const auto sums = static_cast<std::size_t>(source_width);
    packed = static_cast<long long>(widest) * most_rows < packed_below;
    if (!packed) {
        wide_r.assign(sums, 0);
        wide_g.assign(sums, 0);
        wide_b.assign(sums, 0);
        return;
    }
    packed_sums.assign(sums + 1, 0);
    const auto w = static_cast<std::size_t>(width);
    if (widest <= gathered_up_to) {
        gathered = widest;
        gather.resize(w * static_cast<std::size_t>(gathered));
        for (std::size_t x = 0; x < w; ++x)
            for (int k = 0; k < gathered; ++k)
                gather[x * static_cast<std::size_t>(gathered) + static_cast<std::size_t>(k)]
                    = columns[x].begin + k < columns[x].end ? static_cast<std::uint32_t>(columns[x].begin + k)
                                                            : static_cast<std::uint32_t>(sums);
    }
    // Band heights differ by at most one: one or two rows of factors, of a few counts each.
    small = static_cast<long long>(widest) * most_rows < small_below;
    const auto rows = static_cast<std::size_t>(most_rows - fewest_rows + 1) * w;
    if (small)
        small_factors.resize(rows);
    else
        factors.resize(rows);
    std::vector<std::pair<unsigned, std::uint64_t>> known;
    for (int h = fewest_rows; h <= most_rows; ++h)
        for (std::size_t x = 0; x < w; ++x) {
            const auto count = static_cast<unsigned>((columns[x].end - columns[x].begin) * h);
            auto found
                = std::find_if(known.begin(), known.end(), [&](const auto& k) { return k.first == count; });
            if (found == known.end())
                found
                    = known.insert(known.end(), {count, small ? small_factor(count) : divide_factor(count)});
            const std::size_t at = static_cast<std::size_t>(h - fewest_rows) * w + x;
            if (small)
                small_factors[at] = static_cast<std::uint32_t>(found->second);
            else
                factors[at] = found->second;
        }
}

void BoxFilter::add_row(const std::uint16_t* row)
{
    add(Rgb565Channels {row});
}

void BoxFilter::add_rgbx_row(const unsigned char* row)
{
    add(RgbxChannels {row});
}

template<typename Channels> void BoxFilter::add(Channels c)
{
    if (next_band >= bands.size())
        return;
    const int width = source_width;
    if (packed) {
        std::uint64_t* sums = packed_sums.data();
        for (int sx = 0; sx < width; ++sx)
            sums[sx] += std::uint64_t {c.r(sx)} << (2 * packed_field)
                | std::uint64_t {c.g(sx)} << packed_field | c.b(sx);
    } else {
        for (int sx = 0; sx < width; ++sx) {
            const auto at = static_cast<std::size_t>(sx);
            wide_r[at] += c.r(sx);
            wide_g[at] += c.g(sx);
            wide_b[at] += c.b(sx);
        }
    }
    row_added();
}

// Writes every band that ends with the row just added. Growing, several bands may be that one
// row: the sums stay for each of them; otherwise the next band starts from nothing.
void BoxFilter::row_added()
{
    ++next_row;
    if (next_band >= bands.size() || bands[next_band].end != next_row)
        return;
    while (next_band < bands.size() && bands[next_band].end == next_row) {
        const Span rows = bands[next_band];
        std::uint16_t* row = out.pixels.data() + next_band * columns.size();
        if (packed)
            emit_packed(row, rows.end - rows.begin);
        else
            emit_wide(row, rows.end - rows.begin);
        ++next_band;
    }
    std::fill(packed_sums.begin(), packed_sums.end(), 0u);
    for (auto* sums : {&wide_r, &wide_g, &wide_b})
        std::fill(sums->begin(), sums->end(), 0u);
}

// Gathered is the count of source columns listed per destination column, fixed for the loop;
// 0 sums each block's columns one by one.
template<int gathered> void BoxFilter::emit_packed(std::uint16_t* row, int rows_summed)
{
    if (small)
        emit_packed<gathered, std::uint32_t>(row, rows_summed, small_factors);
    else
        emit_packed<gathered, std::uint64_t>(row, rows_summed, factors);
}

template<int gathered, typename Factor>
void BoxFilter::emit_packed(std::uint16_t* row, int rows_summed, const std::vector<Factor>& factors)
{
    const std::size_t width = columns.size();
    const Factor* factor = factors.data() + static_cast<std::size_t>(rows_summed - fewest_rows) * width;
    const std::uint64_t* sums = packed_sums.data();
    const std::uint32_t* from = gather.data();
    for (std::size_t x = 0; x < width; ++x) {
        std::uint64_t all = 0;
        if constexpr (gathered > 0) {
            for (int k = 0; k < gathered; ++k)
                all += sums[from[k]];
            from += gathered;
        } else {
            for (int sx = columns[x].begin; sx < columns[x].end; ++sx)
                all += sums[sx];
        }
        row[x] = divide_channels(all, factor[x]);
    }
}

void BoxFilter::emit_packed(std::uint16_t* row, int rows_summed)
{
    switch (gathered) {
    case 1:
        return emit_packed<1>(row, rows_summed);
    case 2:
        return emit_packed<2>(row, rows_summed);
    case 3:
        return emit_packed<3>(row, rows_summed);
    case 4:
        return emit_packed<4>(row, rows_summed);
    default:
        return emit_packed<0>(row, rows_summed);
    }
}

void BoxFilter::emit_wide(std::uint16_t* row, int rows_summed)
{
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const Span span = columns[x];
        unsigned r = 0, g = 0, b = 0;
        for (int sx = span.begin; sx < span.end; ++sx) {
            r += wide_r[static_cast<std::size_t>(sx)];
            g += wide_g[static_cast<std::size_t>(sx)];
            b += wide_b[static_cast<std::size_t>(sx)];
        }
        const Divider divide(static_cast<unsigned>((span.end - span.begin) * rows_summed));
        row[x] = static_cast<std::uint16_t>(divide(r) << 11 | divide(g) << 5 | divide(b));
    }
}

Frame box_filtered(const Frame& source, int width, int height)
{
    if (source.empty())
        return Frame::black(width, height);
    BoxFilter filter(source.width, source.height, width, height);
    for (int y = 0; y < source.height; ++y)
        filter.add_row(source.pixels.data() + static_cast<std::size_t>(y) * source.width);
    return filter.take();
}

} // namespace platform
