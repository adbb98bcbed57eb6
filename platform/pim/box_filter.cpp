#include "platform/pim/box_filter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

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
class Divider {
public:
    explicit Divider(unsigned count)
        : n(count)
        , factor(count < exact_below ? (std::uint64_t {1} << shift) / count + 1 : 0)
    {
    }
    unsigned operator()(std::uint64_t sum) const
    {
        return static_cast<unsigned>(factor != 0 ? sum * factor >> shift : sum / n);
    }
    std::uint64_t multiplier() const { return factor; }

    static constexpr unsigned shift = 40;

private:
    static constexpr unsigned exact_below = 1u << 17;
    unsigned n = 1;
    std::uint64_t factor = 0;
};

// The three channel sums of a column in one word. Tiny: blocks of at most 16 pixels, whose sums
// (at most 63 n) fit 10 and 11 bits, and whose division by n is a 32-bit multiply, since 2^26
// exceeds 63 n^2 and the product never rounds past the next quotient. Packed: blocks below 2^15
// pixels, 21 bits a channel.
struct TinyLayout {
    using Word = std::uint32_t;
    static constexpr int red_at = 21;
    static constexpr int green_at = 10;
    static constexpr Word green_mask = 0x7FF;
    static constexpr Word blue_mask = 0x3FF;
    static constexpr unsigned below = 17;
    static constexpr unsigned shift = 26;
    static std::uint64_t multiplier(unsigned count) { return (std::uint32_t {1} << shift) / count + 1; }
    static unsigned divided(Word sum, std::uint64_t factor)
    {
        return sum * static_cast<std::uint32_t>(factor) >> shift;
    }
};

struct PackedLayout {
    using Word = std::uint64_t;
    static constexpr int red_at = 42;
    static constexpr int green_at = 21;
    static constexpr Word green_mask = 0x1FFFFF;
    static constexpr Word blue_mask = 0x1FFFFF;
    static constexpr unsigned below = 1u << 15;
    static std::uint64_t multiplier(unsigned count) { return Divider(count).multiplier(); }
    static unsigned divided(Word sum, std::uint64_t factor)
    {
        return static_cast<unsigned>(sum * factor >> Divider::shift);
    }
};

template<typename Layout> typename Layout::Word packed(unsigned r, unsigned g, unsigned b)
{
    using Word = typename Layout::Word;
    return Word {r} << Layout::red_at | Word {g} << Layout::green_at | Word {b};
}

template<typename Layout> std::uint16_t divided_pixel(typename Layout::Word all, std::uint64_t factor)
{
    const unsigned r = Layout::divided(all >> Layout::red_at, factor);
    const unsigned g = Layout::divided((all >> Layout::green_at) & Layout::green_mask, factor);
    const unsigned b = Layout::divided(all & Layout::blue_mask, factor);
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

// Blocks at most this wide are summed from a list of their columns.
constexpr int gathered_up_to = 4;

struct Rgb565Channels {
    const std::uint16_t* row;
    unsigned r(int x) const { return row[x] >> 11u; }
    unsigned g(int x) const { return (row[x] >> 5u) & 0x3Fu; }
    unsigned b(int x) const { return row[x] & 0x1Fu; }
    template<typename Layout> typename Layout::Word packed(int x) const
    {
        return platform::packed<Layout>(r(x), g(x), b(x));
    }
};

// The top bits of each channel, as the decoder's output is cut to RGB565.
struct RgbxChannels {
    const unsigned char* row;
    unsigned r(int x) const { return row[4 * x] >> 3u; }
    unsigned g(int x) const { return row[4 * x + 1] >> 2u; }
    unsigned b(int x) const { return row[4 * x + 2] >> 3u; }
    // The pixel read as one word, red lowest, and its channels cut from it in place.
    template<typename Layout> typename Layout::Word packed(int x) const
    {
        if constexpr (std::endian::native != std::endian::little) {
            return platform::packed<Layout>(r(x), g(x), b(x));
        } else {
            std::uint32_t word = 0;
            std::memcpy(&word, row + 4 * x, sizeof word);
            return platform::packed<Layout>((word >> 3) & 0x1F, (word >> 10) & 0x3F, (word >> 19) & 0x1F);
        }
    }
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
    const long long largest = static_cast<long long>(widest) * most_rows;
    kind = largest < TinyLayout::below && widest <= gathered_up_to ? Sums::tiny
        : largest < PackedLayout::below                            ? Sums::packed
                                                                   : Sums::wide;
    if (kind == Sums::wide) {
        wide_r.assign(sums, 0);
        wide_g.assign(sums, 0);
        wide_b.assign(sums, 0);
        return;
    }
    if (kind == Sums::tiny)
        tiny_sums.assign(sums + 1, 0);
    else
        packed_sums.assign(sums + 1, 0);
    const auto w = static_cast<std::size_t>(width);
    if (widest <= gathered_up_to) {
        gathered = widest;
        gather.resize(w * static_cast<std::size_t>(gathered));
        for (std::size_t x = 0; x < w; ++x)
            for (int k = 0; k < gathered; ++k)
                gather[x * static_cast<std::size_t>(gathered) + static_cast<std::size_t>(k)]
                    = static_cast<std::uint32_t>(columns[x].begin + k < columns[x].end
                            ? static_cast<std::size_t>(columns[x].begin + k)
                            : sums);
    }
    // Band heights differ by at most one: one or two rows of factors, of a few counts each.
    factors.resize(static_cast<std::size_t>(most_rows - fewest_rows + 1) * w);
    std::vector<std::pair<unsigned, std::uint64_t>> known;
    for (int h = fewest_rows; h <= most_rows; ++h)
        for (std::size_t x = 0; x < w; ++x) {
            const auto count = static_cast<unsigned>((columns[x].end - columns[x].begin) * h);
            auto found
                = std::find_if(known.begin(), known.end(), [&](const auto& k) { return k.first == count; });
            if (found == known.end())
                found = known.insert(known.end(),
                    {count,
                        kind == Sums::tiny ? TinyLayout::multiplier(count)
                                           : PackedLayout::multiplier(count)});
            factors[static_cast<std::size_t>(h - fewest_rows) * w + x] = found->second;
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
    switch (kind) {
    case Sums::tiny: {
        std::uint32_t* sums = tiny_sums.data();
        for (int sx = 0; sx < width; ++sx)
            sums[sx] += c.template packed<TinyLayout>(sx);
        break;
    }
    case Sums::packed: {
        std::uint64_t* sums = packed_sums.data();
        for (int sx = 0; sx < width; ++sx)
            sums[sx] += c.template packed<PackedLayout>(sx);
        break;
    }
    case Sums::wide:
        for (int sx = 0; sx < width; ++sx) {
            const auto at = static_cast<std::size_t>(sx);
            wide_r[at] += c.r(sx);
            wide_g[at] += c.g(sx);
            wide_b[at] += c.b(sx);
        }
        break;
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
        emit(out.pixels.data() + next_band * columns.size(), rows.end - rows.begin);
        ++next_band;
    }
    std::fill(tiny_sums.begin(), tiny_sums.end(), 0u);
    std::fill(packed_sums.begin(), packed_sums.end(), 0u);
    for (auto* sums : {&wide_r, &wide_g, &wide_b})
        std::fill(sums->begin(), sums->end(), 0u);
}

void BoxFilter::emit(std::uint16_t* row, int rows_summed)
{
    switch (kind) {
    case Sums::tiny:
        return emit_packed<TinyLayout>(row, rows_summed);
    case Sums::packed:
        return emit_packed<PackedLayout>(row, rows_summed);
    case Sums::wide:
        return emit_wide(row, rows_summed);
    }
}

template<typename Layout> void BoxFilter::emit_packed(std::uint16_t* row, int rows_summed)
{
    switch (gathered) {
    case 1:
        return emit_packed<Layout, 1>(row, rows_summed);
    case 2:
        return emit_packed<Layout, 2>(row, rows_summed);
    case 3:
        return emit_packed<Layout, 3>(row, rows_summed);
    case 4:
        return emit_packed<Layout, 4>(row, rows_summed);
    default:
        return emit_packed<Layout, 0>(row, rows_summed);
    }
}

// Gathered is the count of source columns listed per destination column, fixed for the loop;
// 0 sums each block's columns one by one.
template<typename Layout, int gathered> void BoxFilter::emit_packed(std::uint16_t* row, int rows_summed)
{
    using Word = typename Layout::Word;
    const std::size_t width = columns.size();
    const std::uint64_t* factor
        = factors.data() + static_cast<std::size_t>(rows_summed - fewest_rows) * width;
    const Word* sums = nullptr;
    if constexpr (std::is_same_v<Word, std::uint32_t>)
        sums = tiny_sums.data();
    else
        sums = packed_sums.data();
    const std::uint32_t* from = gather.data();
    for (std::size_t x = 0; x < width; ++x) {
        Word all = 0;
        if constexpr (gathered > 0) {
            for (int k = 0; k < gathered; ++k)
                all += sums[from[k]];
            from += gathered;
        } else {
            for (int sx = columns[x].begin; sx < columns[x].end; ++sx)
                all += sums[sx];
        }
        row[x] = divided_pixel<Layout>(all, factor[x]);
    }
}

void BoxFilter::emit_wide(std::uint16_t* row, int rows_summed)
{
    for (std::size_t x = 0; x < columns.size(); ++x) {
        const Span span = columns[x];
        std::uint64_t r = 0, g = 0, b = 0;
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
