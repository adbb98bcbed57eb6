/*
 * Draws runs and blocks of 16-bit pixels: plain and stretched copies, enlarged pictures with a
 * tiled middle, solid fills and fades. The block methods take pitches in bytes and hand each row
 * to a run method, unless a class brings its own loop over the rows. AlphaOp and FadeOp turn an
 * alpha into a small level once, when built; AlphaOp then forwards its drawing to one of five
 * shared operations, and FadeOp calls a function compiled for its level. The drawing methods are
 * const and keep their running state in locals.
 */
#include "gui/graphics/pixel_ops.h"

#include <array>
#include <cstring>
#include <cwchar>

#if GUI_PIXEL_X86
#include <immintrin.h>
#endif

namespace gui {

namespace {

#if GUI_PIXEL_X86
// Whether a stretched run reads source pixels inside the run it writes; such a run must be done
// pixel by pixel, so that later pixels read what earlier ones wrote.
bool reads_what_it_writes(
    const std::uint16_t* dst, const std::uint16_t* dst_end, const std::uint16_t* row, int position, int step)
{
    if (dst_end <= dst)
        return false;
    // The test assumes a step of zero or more, so that the first sample is the lowest address
    // read.
    const auto first = reinterpret_cast<std::uintptr_t>(row + (position >> fixed_point_shift));
    const auto count = static_cast<std::int64_t>(dst_end - dst);
    // One past the last pixel read. With a step of half a pixel, position 0 and a count of 5, the
    // last sample is 4 x 0.5 = pixel 2, so the range ends at row + 3. The product is taken in 64
    // bits because a long run could overflow an int.
    const auto last = reinterpret_cast<std::uintptr_t>(
        row + ((position + (count - 1) * static_cast<std::int64_t>(step)) >> fixed_point_shift) + 1);
    // Both ranges are half open, so runs that merely touch do not count as overlapping. The
    // comparison is made on integers because ordering pointers into different buffers is not
    // defined.
    return first < reinterpret_cast<std::uintptr_t>(dst_end) && reinterpret_cast<std::uintptr_t>(dst) < last;
}

// Nearest sampling of an enlarged row, where a step below one source pixel means that every 32
// destination pixels come from at most 32 neighbouring source pixels: one masked load, which
// reads nothing past the pixels needed, and one permutation of words make them. The plain loop
// cannot get there, as compilers do not gather 16-bit values.
[[gnu::target("avx2,avx512f,avx512bw")]] void enlarge_avx512(
    std::uint16_t* dst, std::ptrdiff_t count, const std::uint16_t* row, int position, int step)
{
    // The aligned load below faults on an address that is not a multiple of 64.
    alignas(64) static constexpr std::uint16_t lane_numbers[32] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
        13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
    // Lane i lies i x step past the first pixel; below 32 source pixels, so it fits 16 bits.
    const __m512i offsets
        = _mm512_mullo_epi16(_mm512_load_si512(lane_numbers), _mm512_set1_epi16(static_cast<short>(step)));
    std::ptrdiff_t i = 0;
    for (; i + 32 <= count; i += 32, position += 32 * step) {
        const int first = position >> fixed_point_shift;
        // Distance from the first to the last source pixel of this block. The fraction of position
        // and 31 steps, each under one pixel, stay below 32 pixels together, so span is at most
        // 31.
        const unsigned span = static_cast<unsigned>(((position + 31 * step) >> fixed_point_shift) - first);
        // Sets the low span + 1 bits: a span of 2 gives 8 - 1 = 7, three pixels. At a span of 31
        // the unsigned shift drops its only bit and leaves 0, and 0 - 1 sets all 32 bits as
        // wanted.
        const __mmask32 needed = _cvtu32_mask32((2u << span) - 1u);
        const __m512i source = _mm512_maskz_loadu_epi16(needed, row + first);
        // Only the fraction of position is added, since the load already began at its whole part.
        // The shift must be the logical one, because a sum with its top bit set is still a
        // positive offset.
        const __m512i index
            = _mm512_srli_epi16(_mm512_add_epi16(offsets,
                                    _mm512_set1_epi16(static_cast<short>(position & (fixed_point_one - 1)))),
                fixed_point_shift);
        // No index exceeds span, so the lanes the mask left at zero are never picked.
        _mm512_storeu_si512(dst + i, _mm512_permutexvar_epi16(index, source));
    }
    // The last pixels, fewer than 32, go on from the position the block loop has reached.
    for (; i < count; ++i, position += step)
        dst[i] = row[position >> fixed_point_shift];
}
#endif

} // namespace

void CopyOp::span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* src, int, int) const
{
    // A reversed run would turn into a huge size_t, so it is dropped here along with an empty one.
    // Source and destination may overlap within the run.
    if (dst_end > dst)
        std::memmove(dst, src, static_cast<std::size_t>(dst_end - dst) * sizeof(std::uint16_t));
}

namespace {

// Rows copied one after another, each moved as the C library moves it where it meets its source.
struct CopyRows {
    [[gnu::always_inline]] static void run(std::uint16_t* dst, std::ptrdiff_t dst_pitch,
        const std::uint16_t* src, std::ptrdiff_t src_pitch, int width, int height)
    {
        auto* out = reinterpret_cast<unsigned char*>(dst);
        const auto* in = reinterpret_cast<const unsigned char*>(src);
        // Rows go in order, so a source row that an earlier destination row has overwritten is
        // read with its new content, just as when span is called row by row.
        for (int k = 0; k < height; ++k, out += dst_pitch, in += src_pitch) {
            auto* to = reinterpret_cast<std::uint16_t*>(out);
            const auto* from = reinterpret_cast<const std::uint16_t*>(in);
            if (pixel_loops::meets_source(to, width, from, 0, width - 1))
                std::memmove(to, from, static_cast<std::size_t>(width) * sizeof *to);
            else
                pixel_loops::copy_pixels(to, from, width);
        }
    }
};

} // namespace

void CopyOp::span_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
    std::ptrdiff_t src_pitch, int width, int height, int, int) const
{
    // A negative width would become a huge byte count in the loop; a height of zero or less simply
    // runs no rows.
    if (width > 0)
        run_pixel_loop<CopyRows>(dst, dst_pitch, src, src_pitch, width, height);
}

void CopyOp::stretch_span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* row, int position,
    int step, int src_y) const
{
    // At exactly one source pixel per step the fraction never changes, so the samples are
    // neighbours: starting at 2.5 they are pixels 2, 3, 4 and so on, which is a plain copy.
    if (step == fixed_point_one) {
        const int x = position >> fixed_point_shift;
        span(dst, dst_end, row + x, x, src_y);
        return;
    }
#if GUI_PIXEL_X86
    // The range of step is tested first because the other two calls rely on it: the overlap test
    // needs a step that is not negative, and the 32-pixel blocks need one below a whole pixel.
    if (step >= 0 && step < fixed_point_one && pixel_isa() == PixelIsa::avx512
        && !reads_what_it_writes(dst, dst_end, row, position, step)) {
        enlarge_avx512(dst, dst_end - dst, row, position, step);
        return;
    }
#endif

    // Shrinking, mirrored and overlapping runs end up here, as do enlarged ones on processors
    // without the wide path.
    PixelOpBase<CopyOp>::stretch_span(dst, dst_end, row, position, step, src_y);
}

namespace {

int clamp_level(int level, int top)
{
    return level < 0 ? 0 : (level > top ? top : level);
}

// The five operations AlphaOp forwards to; they hold no state and live for the whole run.
const PixelOp& alpha_target(int level)
{
    static const KeyCopyOp key_copy;
    static const KeyQuarterOp key_quarter;
    static const KeyHalfOp key_half;
    static const KeyThreeQuarterOp key_three_quarter;
    static const TextSelectOp text_select;
    // The position in this array is the level, so the order matters. The index is not checked; the
    // AlphaOp constructor clamps it to 0 to 4 beforehand.
    static const std::array<const PixelOp*, 5> targets {
        &key_copy, &key_quarter, &key_half, &key_three_quarter, &text_select};
    return *targets[static_cast<std::size_t>(level)];
}

// Runs Rule::one on the pixels that do not start a 4-byte word, and Rule::two on the words of
// two pixels in between; both give the same result, so the split is invisible.
template<typename Rule> struct FillByWords {
    // For a run from byte offset 2 to 10, the pixel at 2 is done alone, then the one at 8, and the
    // word at 4 to 7 holds the two between them.
    [[gnu::always_inline]] static void run(const Rule& rule, std::uint16_t* begin, std::uint16_t* end)
    {
        if (begin >= end)
            return;
        if (reinterpret_cast<std::uintptr_t>(begin) & 2) {
            *begin = rule.one(*begin);
            ++begin;
        }
        if (begin < end && (reinterpret_cast<std::uintptr_t>(end) & 2)) {
            --end;
            *end = rule.one(*end);
        }
        const auto words = (end - begin) / 2;
        for (std::ptrdiff_t i = 0; i < words; ++i) {
            std::uint32_t word;
            // Copying through memcpy lets two 16-bit pixels be handled as one 32-bit value without
            // breaking the aliasing rules.
            std::memcpy(&word, begin + 2 * i, sizeof word);
            word = rule.two(word);
            std::memcpy(begin + 2 * i, &word, sizeof word);
        }
    }
};

template<typename Rule> void fill_by_words(const Rule& rule, std::uint16_t* begin, std::uint16_t* end)
{
    run_pixel_loop<FillByWords<Rule>>(rule, begin, end);
}

// Rows of one colour, written with stores of fixed size that may overlap each other, as the C
// library sets short runs, but without a call per row. Every store begins on a pixel and the
// pattern is the colour in every pixel, so each store writes whole pixels of the colour.
struct SolidRows {
    [[gnu::always_inline]] static void run(
        std::uint16_t* first, int width, int height, std::ptrdiff_t pitch, std::uint16_t colour)
    {
        // 64 bytes, as much as the widest store takes; the narrower ones use just its beginning.
        alignas(64) std::uint16_t pattern[32];
        for (auto& pixel : pattern)
            pixel = colour;
        const auto bytes = static_cast<std::size_t>(width) * 2;
        auto* row = reinterpret_cast<unsigned char*>(first);
        // Every row is as long as the first, so the stores are chosen once, outside the loop.
        if (bytes >= 64)
            each_row(row, height, pitch, [&](unsigned char* to) {
                // The closing store ends exactly at the end of the row, whatever the width. For 50
                // pixels, or 100 bytes, last is at 36: one store covers 0 to 63, the next 36 to
                // 99, and the overlap gets the same colour twice. At exactly 64 bytes the loop
                // does not run.
                unsigned char* const last = to + bytes - 64;
                for (; to < last; to += 64)
                    std::memcpy(to, pattern, 64);
                std::memcpy(last, pattern, 64);
            });
        else if (bytes >= 32)
            each_row(row, height, pitch, [&](unsigned char* to) { ends<32>(to, bytes, pattern); });
        else if (bytes >= 16)
            each_row(row, height, pitch, [&](unsigned char* to) { ends<16>(to, bytes, pattern); });
        else if (bytes >= 8)
            each_row(row, height, pitch, [&](unsigned char* to) { ends<8>(to, bytes, pattern); });
        else if (bytes >= 4)
            each_row(row, height, pitch, [&](unsigned char* to) { ends<4>(to, bytes, pattern); });
        else if (bytes == 2)
            each_row(row, height, pitch, [&](unsigned char* to) { std::memcpy(to, pattern, 2); });
    }

    template<typename Store>
    [[gnu::always_inline]] static void each_row(
        unsigned char* row, int height, std::ptrdiff_t pitch, const Store& store)
    {
        for (int k = 0; k < height; ++k, row += pitch)
            store(row);
    }

    // A run of Size to 2 x Size bytes: one store at each end.
    template<std::size_t Size>
    [[gnu::always_inline]] static void ends(
        unsigned char* to, std::size_t bytes, const std::uint16_t* pattern)
    {
        // With 24 bytes and a Size of 16 the stores cover 0 to 15 and 8 to 23. The second start
        // stays on a pixel because the byte count is even.
        std::memcpy(to, pattern, Size);
        std::memcpy(to + bytes - Size, pattern, Size);
    }
};

// Builds Level sixteenths of a pixel from halves, quarters, eighths and sixteenths: level 11 is 8
// + 2 + 1 sixteenths, level 13 is 16 - 4 + 1. T is one pixel or a word of two, and the level is
// settled at compile time, so the pixel loop has no branch on it.
template<int Level, typename T> T fade(T p)
{
    const T one = double_mask<T>(0x0861);
    if constexpr (Level == 0)
        return 0;
    else if constexpr (Level == 1)
        return sixteenth_of(p);
    else if constexpr (Level == 2)
        return eighth_of(p);
    else if constexpr (Level == 3)
        return static_cast<T>(quarter_of(p) - sixteenth_of(p));
    else if constexpr (Level == 4)
        return quarter_of(p);
    else if constexpr (Level == 5)
        return static_cast<T>(quarter_of(p) + sixteenth_of(p) + one);
    else if constexpr (Level == 6)
        return static_cast<T>(half_of(p) - eighth_of(p));
    else if constexpr (Level == 7)
        return static_cast<T>(half_of(p) - sixteenth_of(p));
    else if constexpr (Level == 8)
        return half_of(p);
    else if constexpr (Level == 9)
        return static_cast<T>(half_of(p) + sixteenth_of(p) + one);
    else if constexpr (Level == 10)
        return static_cast<T>(half_of(p) + eighth_of(p) + one);
    else if constexpr (Level == 11)
        return static_cast<T>(half_of(p) + eighth_of(p) + sixteenth_of(p) + one);
    else if constexpr (Level == 12)
        return static_cast<T>(p - quarter_of(p));
    else if constexpr (Level == 13)
        return static_cast<T>(p - quarter_of(p) + sixteenth_of(p));
    else if constexpr (Level == 14)
        return static_cast<T>(p - eighth_of(p));
    else if constexpr (Level == 15)
        return static_cast<T>(p - sixteenth_of(p));
    else
        return p;
}

// Both widths go through the same formula, which is what lets FillByWords split a run wherever the
// alignment falls.
template<int Level> struct FadeRule {
    static std::uint16_t one(std::uint16_t p) { return fade<Level, std::uint16_t>(p); }
    static std::uint32_t two(std::uint32_t p) { return fade<Level, std::uint32_t>(p); }
};

template<int Level> void fade_run(std::uint16_t* begin, std::uint16_t* end)
{
    fill_by_words(FadeRule<Level> {}, begin, end);
}

template<int Level> std::uint16_t fade_one(std::uint16_t p)
{
    return fade<Level, std::uint16_t>(p);
}

using FadeRun = void (*)(std::uint16_t*, std::uint16_t*);
using FadeOne = std::uint16_t (*)(std::uint16_t);

// Expands to one function pointer per level, with entry n pointing to fade_run<n>.
template<std::size_t... L> constexpr std::array<FadeRun, sizeof...(L)> fade_runs(std::index_sequence<L...>)
{
    return {&fade_run<static_cast<int>(L)>...};
}

template<std::size_t... L> constexpr std::array<FadeOne, sizeof...(L)> fade_ones(std::index_sequence<L...>)
{
    return {&fade_one<static_cast<int>(L)>...};
}

// Levels run from 0 to 16 inclusive, hence 17 entries; the upper bound of 16 in FadeOp and
// fade_pixel has to change together with this size.
constexpr auto fade_run_table = fade_runs(std::make_index_sequence<17> {});
constexpr auto fade_one_table = fade_ones(std::make_index_sequence<17> {});

} // namespace

// Draws the start rows, the middle rows and the end rows, each split the same way from left to
// right. Positions and lengths count enlarged pixels, and shifting a position right gives its
// source pixel.
void PixelOp::grow_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* source,
    std::ptrdiff_t source_pitch, const GrowRuns& x, const GrowRuns& y, int shift) const
{
    auto* out = reinterpret_cast<unsigned char*>(dst);
    const auto* in = reinterpret_cast<const unsigned char*>(source);
    auto draw_row = [&](int index) {
        // With a shift of 1, indexes 6 and 7 both read source row 3.
        const int source_y = index >> shift;
        const auto* row = reinterpret_cast<const std::uint16_t*>(in + source_y * source_pitch);
        auto* to = reinterpret_cast<std::uint16_t*>(out);
        shifted_span(to, row, x.start_source, x.start_length, shift, source_y);
        to += x.start_length;
        // A middle that does not tile is left as it was in the destination, but the pointer still
        // passes over it so that the end part lands in its place.
        if (x.middle_length > 0 && x.tiles())
            wrapped_span(to, row, x.middle_first, x.middle_length, shift, x.wrap_to, x.wrap_at, source_y);
        to += x.middle_length;
        shifted_span(to, row, x.end_source, x.end_length, shift, source_y);
        out += dst_pitch;
    };
    for (int k = 0; k < y.start_length; ++k)
        draw_row(y.start_source + k);
    if (y.tiles()) {
        // The tile covers wrap_to up to, but not including, wrap_at, and may be entered partway.
        // With wrap_to 4, wrap_at 7 and middle_first 5, the indexes run 5, 6, 4, 5, 6, 4.
        for (int k = 0, index = y.middle_first; k < y.middle_length; ++k) {
            draw_row(index);
            index = index + 1 == y.wrap_at ? y.wrap_to : index + 1;
        }
    } else {
        // Nothing is drawn here, so the advance that draw_row normally makes has to be done by
        // hand before the end rows.
        out += y.middle_length * dst_pitch;
    }
    for (int k = 0; k < y.end_length; ++k)
        draw_row(y.end_source + k);
}

void PixelOp::span_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
    std::ptrdiff_t src_pitch, int width, int height, int src_x, int src_y) const
{
    auto* out = reinterpret_cast<unsigned char*>(dst);
    const auto* in = reinterpret_cast<const unsigned char*>(src);
    for (int k = 0; k < height; ++k, out += dst_pitch, in += src_pitch) {
        auto* row = reinterpret_cast<std::uint16_t*>(out);
        // The source row number moves along with the pointer, for operations whose result depends
        // on it; src_x is the same in every row.
        span(row, row + width, reinterpret_cast<const std::uint16_t*>(in), src_x, src_y + k);
    }
}

// An alpha of 128 gives level 2 and 255 gives level 3; level 4 takes 256 or more, and negative
// values end at 0. Since alpha_level is read to set shared_op, it must stay declared before it in
// the class.
AlphaOp::AlphaOp(int alpha)
    : alpha_level(clamp_level(alpha / 64, 4))
    , shared_op(&alpha_target(alpha_level))
{
}

void AlphaOp::span(
    std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* src, int src_x, int src_y) const
{
    shared_op->span(dst, dst_end, src, src_x, src_y);
}

void AlphaOp::stretch_span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* row, int position,
    int step, int src_y) const
{
    shared_op->stretch_span(dst, dst_end, row, position, step, src_y);
}

void AlphaOp::shifted_span(
    std::uint16_t* dst, const std::uint16_t* row, int start, int count, int shift, int src_y) const
{
    shared_op->shifted_span(dst, row, start, count, shift, src_y);
}

void AlphaOp::wrapped_span(std::uint16_t* dst, const std::uint16_t* row, int start, int count, int shift,
    int wrap_to, int wrap_at, int src_y) const
{
    shared_op->wrapped_span(dst, row, start, count, shift, wrap_to, wrap_at, src_y);
}

void AlphaOp::grow_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* source,
    std::ptrdiff_t source_pitch, const GrowRuns& x, const GrowRuns& y, int shift) const
{
    shared_op->grow_rows(dst, dst_pitch, source, source_pitch, x, y, shift);
}

// Forwarding the whole block lets the target use its own row loop; the inherited version would
// come back through AlphaOp::span for every row.
void AlphaOp::span_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
    std::ptrdiff_t src_pitch, int width, int height, int src_x, int src_y) const
{
    shared_op->span_rows(dst, dst_pitch, src, src_pitch, width, height, src_x, src_y);
}

// The copy points to the same target, which neither object owns.
std::unique_ptr<PixelOp> AlphaOp::clone() const
{
    return std::make_unique<AlphaOp>(*this);
}

// Rows are reached by stepping bytes, so a negative pitch fills upwards from first.
void FillOp::fill_rows(std::uint16_t* first, int width, int height, std::ptrdiff_t pitch) const
{
    auto* row = reinterpret_cast<unsigned char*>(first);
    for (int k = 0; k < height; ++k, row += pitch) {
        auto* begin = reinterpret_cast<std::uint16_t*>(row);
        fill(begin, begin + width);
    }
}

void SolidFillOp::fill(std::uint16_t* begin, std::uint16_t* end) const
{
    // A long run (a whole screen is one) goes to the C library's wide fill, which stores pairs
    // of pixels as fast as memset stores bytes; short rows are not worth the call.
    constexpr std::ptrdiff_t library_run = 512;
    if (end - begin >= library_run) {
        // wmemset needs an address aligned for wchar_t, so a pixel in the upper half of a word is
        // written alone. A run of 513 pixels then leaves 256 pairs; from an aligned start it
        // leaves 256 pairs and one last pixel.
        if (reinterpret_cast<std::uintptr_t>(begin) & 2)
            *begin++ = fill_colour;
        const auto pairs = static_cast<std::size_t>(end - begin) / 2;
        // Stops the build on platforms whose wchar_t has 16 bits, where the call would fill only
        // half the run.
        static_assert(sizeof(wchar_t) == sizeof word, "a wide character holds two pixels");
        std::wmemset(reinterpret_cast<wchar_t*>(begin), static_cast<wchar_t>(word), pairs);
        begin += 2 * pairs;
        if (begin < end)
            *begin = fill_colour;
        return;
    }
    // A single row never uses its pitch, so 0 will do. An empty or reversed run gives a width of
    // zero or less, which fill_rows ignores.
    fill_rows(begin, static_cast<int>(end - begin), 1, 0);
}

// This override must not call fill, as the inherited version does: fill sends its short runs here,
// and the two would call each other without end.
void SolidFillOp::fill_rows(std::uint16_t* first, int width, int height, std::ptrdiff_t pitch) const
{
    if (width > 0 && height > 0)
        run_pixel_loop<SolidRows>(first, width, height, pitch, fill_colour);
}

// Rounds to the nearest sixteenth: 100 gives 108 / 16 = 6. From 248 upwards the level is 16, so an
// alpha of 255 leaves pixels unchanged.
FadeOp::FadeOp(int alpha)
    : fade_level(clamp_level((alpha + 8) / 16, 16))
{
}

void FadeOp::fill(std::uint16_t* begin, std::uint16_t* end) const
{
    // The level is looked up once per run, and the constructor's clamp keeps it inside the table.
    fade_run_table[static_cast<std::size_t>(fade_level)](begin, end);
}

// Takes a level, not an alpha. It is clamped here since it comes straight from the caller, and the
// formula is the one FadeOp uses, so a single pixel matches a faded run.
std::uint16_t fade_pixel(std::uint16_t p, int level)
{
    return fade_one_table[static_cast<std::size_t>(clamp_level(level, 16))](p);
}

} // namespace gui
