#pragma once

// Row operations through which every pixel of the system is written. A PixelOp combines a run
// of source pixels with a run of destination pixels; a FillOp rewrites a run of destination
// pixels alone. Callers make one virtual call per row; the loops inside are tight and make no
// call per pixel.

#include "gui/graphics/colour.h"
#include "gui/graphics/pixel_blocks.h"
#include "gui/graphics/pixel_isa.h"
#include "gui/graphics/pixel_loops.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace gui {

// Per-channel fractions of a packed RGB565 pixel (or of two pixels in a 32-bit word), each
// channel truncated on its own with no carry between channels.
template<typename T> constexpr T double_mask(std::uint16_t mask)
{
    if constexpr (sizeof(T) == 4)
        return static_cast<T>(mask) | (static_cast<T>(mask) << 16);
    else
        return static_cast<T>(mask);
}
template<typename T> constexpr T half_of(T p)
{
    return static_cast<T>((p >> 1) & double_mask<T>(0x7BEF));
}
template<typename T> constexpr T quarter_of(T p)
{
    return static_cast<T>((p >> 2) & double_mask<T>(0x39E7));
}
template<typename T> constexpr T eighth_of(T p)
{
    return static_cast<T>((p >> 3) & double_mask<T>(0x18E3));
}
template<typename T> constexpr T sixteenth_of(T p)
{
    return static_cast<T>((p >> 4) & double_mask<T>(0x0861));
}

#if GUI_PIXEL_X86
namespace pixel_blocks {

// The key mixes on a block of 32 pixels: the destination under key pixels, the source alone
// under text pixels, elsewhere the source plus `added` (modulo 2^16, as the rule adds).
GUI_PIXEL_WIDE __m512i key_mix(__m512i d, __m512i s, __m512i added)
{
    const __mmask32 text = _mm512_test_epi16_mask(s, _mm512_set1_epi16(static_cast<short>(text_flag)));
    const __mmask32 key = _mm512_cmpeq_epi16_mask(s, _mm512_set1_epi16(static_cast<short>(key_colour)));
    return _mm512_mask_mov_epi16(_mm512_mask_mov_epi16(_mm512_add_epi16(s, added), text, s), key, d);
}

GUI_PIXEL_WIDE __m512i quarters(__m512i d)
{
    return _mm512_and_si512(_mm512_srli_epi16(d, 2), _mm512_set1_epi16(0x39E7));
}

GUI_PIXEL_WIDE __m512i halves(__m512i d)
{
    return _mm512_and_si512(_mm512_srli_epi16(d, 1), _mm512_set1_epi16(0x7BEF));
}

} // namespace pixel_blocks
#endif

class PixelOp {
public:
    virtual ~PixelOp() = default;

    // Pixel i of [dst, dst_end) combines with src[i], found at source (src_x + i, src_y).
    virtual void span(
        std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* src, int src_x, int src_y) const = 0;
    // Pixel i combines with row[position >> fixed_point_shift]; position then grows by step.
    virtual void stretch_span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* row,
        int position, int step, int src_y) const = 0;
    // Pixel i combines with row[(start + i) >> shift]: each source pixel repeats 2^shift times.
    virtual void shifted_span(
        std::uint16_t* dst, const std::uint16_t* row, int start, int count, int shift, int src_y) const = 0;
    // Like shifted_span, but the index jumps back to wrap_to whenever it would reach wrap_at.
    virtual void wrapped_span(std::uint16_t* dst, const std::uint16_t* row, int start, int count, int shift,
        int wrap_to, int wrap_at, int src_y) const = 0;
    virtual std::unique_ptr<PixelOp> clone() const = 0;
    // An operation that does not say reads everything, positions included.
    virtual PixelReads reads() const { return PixelReads::position; }
    // The rows of a picture drawn into a rectangle, from a source that does not overlap them:
    // destination row k at dst + k x dst_pitch bytes, from the source rows that y names, each
    // made of shifted_span over x's start border, wrapped_span over its middle and
    // shifted_span over its end border. The operations of the family do it in one call.
    virtual void grow_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* source,
        std::ptrdiff_t source_pitch, const GrowRuns& x, const GrowRuns& y, int shift) const;
    // Rows of `width` pixels from dst and src, each `pitch` bytes after the one before, source
    // row k at (src_x, src_y + k): span on every row, in order, which an operation may do in one
    // call.
    virtual void span_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
        std::ptrdiff_t src_pitch, int width, int height, int src_x, int src_y) const;
};

// The four span loops of an operation whose rule is Derived::pixel(d, s, x, y). An operation
// whose rule depends on its state may define visit_rules to hand over a rule specialised for
// that state, chosen once per row instead of once per pixel.
template<typename Derived> class PixelOpBase : public PixelOp {
public:
    void span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* src, int src_x,
        int src_y) const override
    {
        derived().visit_rules([&](const auto& rule) {
            using Rule = std::decay_t<decltype(rule)>;
            run_pixel_loop<pixel_loops::Span<Rule>>(rule, dst, dst_end, src, src_x, src_y);
        });
    }

    void stretch_span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* row, int position,
        int step, int src_y) const override
    {
        derived().visit_rules([&](const auto& rule) {
            using Rule = std::decay_t<decltype(rule)>;
            run_pixel_loop<pixel_loops::StretchSpan<Rule>>(rule, dst, dst_end, row, position, step, src_y);
        });
    }

    void shifted_span(std::uint16_t* dst, const std::uint16_t* row, int start, int count, int shift,
        int src_y) const override
    {
        derived().visit_rules([&](const auto& rule) {
            using Rule = std::decay_t<decltype(rule)>;
            run_pixel_loop<pixel_loops::ShiftedSpan<Rule, rule_reads()>>(
                rule, dst, row, start, count, shift, src_y);
        });
    }

    void wrapped_span(std::uint16_t* dst, const std::uint16_t* row, int start, int count, int shift,
        int wrap_to, int wrap_at, int src_y) const override
    {
        derived().visit_rules([&](const auto& rule) {
            using Rule = std::decay_t<decltype(rule)>;
            run_pixel_loop<pixel_loops::WrappedSpan<Rule, rule_reads()>>(
                rule, dst, row, start, count, shift, wrap_to, wrap_at, src_y);
        });
    }

    void grow_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* source,
        std::ptrdiff_t source_pitch, const GrowRuns& x, const GrowRuns& y, int shift) const override
    {
        derived().visit_rules([&](const auto& rule) {
            using Rule = std::decay_t<decltype(rule)>;
            run_pixel_loop<pixel_loops::GrowRows<Rule, rule_reads()>>(
                rule, dst, dst_pitch, source, source_pitch, x, y, shift);
        });
    }

    void span_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
        std::ptrdiff_t src_pitch, int width, int height, int src_x, int src_y) const override
    {
        // An operation with a span of its own keeps it for every row.
        if constexpr (!std::is_same_v<decltype(&Derived::span), decltype(&PixelOpBase::span)>) {
            PixelOp::span_rows(dst, dst_pitch, src, src_pitch, width, height, src_x, src_y);
        } else {
            derived().visit_rules([&](const auto& rule) {
                using Rule = std::decay_t<decltype(rule)>;
                run_pixel_loop<pixel_loops::SpanRows<Rule>>(
                    rule, dst, dst_pitch, src, src_pitch, width, height, src_x, src_y);
            });
        }
    }

    std::unique_ptr<PixelOp> clone() const override { return std::make_unique<Derived>(derived()); }

    PixelReads reads() const override { return rule_reads(); }

    template<typename Visit> void visit_rules(Visit&& visit) const { visit(derived()); }

private:
    const Derived& derived() const { return static_cast<const Derived&>(*this); }

    static constexpr PixelReads rule_reads()
    {
        if constexpr (requires { Derived::reads_only; })
            return Derived::reads_only;
        else
            return PixelReads::position;
    }
};

class CopyOp final : public PixelOpBase<CopyOp> {
public:
    static constexpr PixelReads reads_only = PixelReads::source;
    static constexpr bool copies_source = true;
    static std::uint16_t pixel(std::uint16_t, std::uint16_t s, int, int) { return s; }
    // Whole rows are copied as bytes.
    void span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* src, int src_x,
        int src_y) const override;
    // A step of one source pixel is a copy as well.
    void stretch_span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* row, int position,
        int step, int src_y) const override;
    // Moves rows that share memory with their sources as span does, the others without a call.
    void span_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
        std::ptrdiff_t src_pitch, int width, int height, int src_x, int src_y) const override;
};

class KeyCopyOp final : public PixelOpBase<KeyCopyOp> {
public:
    static constexpr PixelReads reads_only = PixelReads::pixels;
#if GUI_PIXEL_X86
    // A block is stored where it is not the key; the destination need not be read.
    GUI_PIXEL_WIDE static __mmask32 writes(__m512i s)
    {
        return _mm512_cmpneq_epi16_mask(s, _mm512_set1_epi16(static_cast<short>(key_colour)));
    }
#endif
    static std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int, int)
    {
        return s == key_colour ? d : s;
    }
};

// The key mixes add a quarter, a half or three quarters of the destination to the source,
// leaving key pixels transparent and text pixels unmixed.
class KeyQuarterOp final : public PixelOpBase<KeyQuarterOp> {
public:
    static constexpr PixelReads reads_only = PixelReads::pixels;
#if GUI_PIXEL_X86
    GUI_PIXEL_WIDE static __m512i block(__m512i d, __m512i s)
    {
        return pixel_blocks::key_mix(d, s, pixel_blocks::quarters(d));
    }
#endif
    static std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int, int)
    {
        if (s == key_colour)
            return d;
        return (s & text_flag) ? s : static_cast<std::uint16_t>(s + quarter_of(d));
    }
};

class KeyHalfOp final : public PixelOpBase<KeyHalfOp> {
public:
    static constexpr PixelReads reads_only = PixelReads::pixels;
#if GUI_PIXEL_X86
    GUI_PIXEL_WIDE static __m512i block(__m512i d, __m512i s)
    {
        return pixel_blocks::key_mix(d, s, pixel_blocks::halves(d));
    }
#endif
    static std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int, int)
    {
        if (s == key_colour)
            return d;
        return (s & text_flag) ? s : static_cast<std::uint16_t>(s + half_of(d));
    }
};

class KeyThreeQuarterOp final : public PixelOpBase<KeyThreeQuarterOp> {
public:
    static constexpr PixelReads reads_only = PixelReads::pixels;
#if GUI_PIXEL_X86
    GUI_PIXEL_WIDE static __m512i block(__m512i d, __m512i s)
    {
        return pixel_blocks::key_mix(
            d, s, _mm512_add_epi16(pixel_blocks::quarters(d), pixel_blocks::halves(d)));
    }
#endif
    static std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int, int)
    {
        if (s == key_colour)
            return d;
        return (s & text_flag) ? s : static_cast<std::uint16_t>(s + quarter_of(d) + half_of(d));
    }
};

// Copies only the pixels that text drawing wrote.
class TextSelectOp final : public PixelOpBase<TextSelectOp> {
public:
    static constexpr PixelReads reads_only = PixelReads::pixels;
#if GUI_PIXEL_X86
    GUI_PIXEL_WIDE static __mmask32 writes(__m512i s)
    {
        return _mm512_test_epi16_mask(s, _mm512_set1_epi16(static_cast<short>(text_flag)))
            & _mm512_cmpneq_epi16_mask(s, _mm512_set1_epi16(static_cast<short>(key_colour)));
    }
#endif
    static std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int, int)
    {
        return (s != key_colour && (s & text_flag)) ? s : d;
    }
};

// The rule of ShadeOp for one set of its flags: which parts of the destination it adds.
template<bool AddWhole, bool AddHalf, bool AddQuarter> struct ShadeRule {
    static std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int, int)
    {
        if (s == key_colour)
            return key_colour;
        if (s & text_flag)
            return static_cast<std::uint16_t>(d | text_flag);
        unsigned sum = s;
        if constexpr (AddWhole)
            sum += d;
        if constexpr (AddHalf)
            sum += half_of(d);
        if constexpr (AddQuarter)
            sum += quarter_of(d);
        return static_cast<std::uint16_t>(sum);
    }
};

class ShadeOp final : public PixelOpBase<ShadeOp> {
public:
    static constexpr int add_whole = 0x100;
    static constexpr int add_half = 0x80;
    static constexpr int add_quarter = 0x40;
    static constexpr PixelReads reads_only = PixelReads::pixels;

    explicit ShadeOp(int flags)
        : flag_bits(flags)
    {
    }
    int flags() const { return flag_bits; }

    // The flags are looked at once per row, not once per pixel.
    template<typename Visit> void visit_rules(Visit&& visit) const
    {
        const bool whole = (flag_bits & add_whole) != 0;
        const bool half = (flag_bits & add_half) != 0;
        const bool quarter = (flag_bits & add_quarter) != 0;
        if (whole)
            visit_with<true>(visit, half, quarter);
        else
            visit_with<false>(visit, half, quarter);
    }

private:
    template<bool AddWhole, typename Visit> static void visit_with(Visit& visit, bool half, bool quarter)
    {
        if (half && quarter)
            visit(ShadeRule<AddWhole, true, true> {});
        else if (half)
            visit(ShadeRule<AddWhole, true, false> {});
        else if (quarter)
            visit(ShadeRule<AddWhole, false, true> {});
        else
            visit(ShadeRule<AddWhole, false, false> {});
    }

    int flag_bits = 0;
};

// The tint of a pixel: every channel widened to 8 bits and scaled by its factor / 256.
constexpr std::uint16_t tint_pixel(std::uint16_t s, unsigned r, unsigned g, unsigned b)
{
    const unsigned red8 = (s >> 11) << 3;
    const unsigned green8 = ((s >> 5) & 0x3F) << 2;
    const unsigned blue8 = (s & 0x1F) << 3;
    return static_cast<std::uint16_t>(
        ((red8 * r) & 0xF800) | (((green8 * g) >> 5) & 0x07E0) | ((blue8 * b) >> 11));
}

class TintOp final : public PixelOpBase<TintOp> {
public:
    static constexpr PixelReads reads_only = PixelReads::source;
    TintOp(std::uint8_t r, std::uint8_t g, std::uint8_t b)
        : red(r)
        , green(g)
        , blue(b)
    {
    }
    std::uint16_t pixel(std::uint16_t, std::uint16_t s, int, int) const
    {
        return tint_pixel(s, red, green, blue);
    }

private:
    unsigned red = 255;
    unsigned green = 255;
    unsigned blue = 255;
};

class TintOrOp final : public PixelOpBase<TintOrOp> {
public:
    static constexpr PixelReads reads_only = PixelReads::pixels;
    TintOrOp(std::uint8_t r, std::uint8_t g, std::uint8_t b)
        : red(r)
        , green(g)
        , blue(b)
    {
    }
    std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int, int) const
    {
        return static_cast<std::uint16_t>(d | tint_pixel(s, red, green, blue));
    }

private:
    unsigned red = 255;
    unsigned green = 255;
    unsigned blue = 255;
};

// Copies back what GDI drew, flagging every pixel it changed.
class FlagChangedOp final : public PixelOpBase<FlagChangedOp> {
public:
    static constexpr PixelReads reads_only = PixelReads::pixels;
#if GUI_PIXEL_X86
    GUI_PIXEL_WIDE static __m512i block(__m512i d, __m512i s)
    {
        return _mm512_mask_mov_epi16(s, _mm512_cmpneq_epi16_mask(s, d),
            _mm512_or_si512(s, _mm512_set1_epi16(static_cast<short>(text_flag))));
    }
#endif
    static std::uint16_t pixel(std::uint16_t d, std::uint16_t s, int, int)
    {
        return s == d ? s : static_cast<std::uint16_t>(s | text_flag);
    }
};

// Forwards to one of five shared operations chosen by alpha / 64: key copy, the quarter, half
// and three-quarter key mixes, and text selection.
class AlphaOp final : public PixelOp {
public:
    explicit AlphaOp(int alpha);

    int level() const { return alpha_level; }
    const PixelOp& target() const { return *shared_op; }

    void span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* src, int src_x,
        int src_y) const override;
    void stretch_span(std::uint16_t* dst, std::uint16_t* dst_end, const std::uint16_t* row, int position,
        int step, int src_y) const override;
    void shifted_span(std::uint16_t* dst, const std::uint16_t* row, int start, int count, int shift,
        int src_y) const override;
    void wrapped_span(std::uint16_t* dst, const std::uint16_t* row, int start, int count, int shift,
        int wrap_to, int wrap_at, int src_y) const override;
    void grow_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* source,
        std::ptrdiff_t source_pitch, const GrowRuns& x, const GrowRuns& y, int shift) const override;
    void span_rows(std::uint16_t* dst, std::ptrdiff_t dst_pitch, const std::uint16_t* src,
        std::ptrdiff_t src_pitch, int width, int height, int src_x, int src_y) const override;
    std::unique_ptr<PixelOp> clone() const override;
    PixelReads reads() const override { return shared_op->reads(); }

private:
    int alpha_level = 0;
    const PixelOp* shared_op = nullptr;
};

class FillOp {
public:
    virtual ~FillOp() = default;
    virtual void fill(std::uint16_t* begin, std::uint16_t* end) const = 0;
    // Rows of `width` pixels from `first`, each `pitch` bytes after the one before: fill on
    // every row, which an operation may do in one call.
    virtual void fill_rows(std::uint16_t* first, int width, int height, std::ptrdiff_t pitch) const;
};

class SolidFillOp final : public FillOp {
public:
    explicit SolidFillOp(std::uint16_t colour)
        : fill_colour(colour)
        , word(double_mask<std::uint32_t>(colour))
    {
    }
    std::uint16_t colour() const { return fill_colour; }
    void fill(std::uint16_t* begin, std::uint16_t* end) const override;
    void fill_rows(std::uint16_t* first, int width, int height, std::ptrdiff_t pitch) const override;

private:
    std::uint16_t fill_colour = 0;
    std::uint32_t word = 0;
};

// Darkens every pixel to roughly level/16 of itself, level = (alpha + 8) / 16 in 0..16.
class FadeOp final : public FillOp {
public:
    explicit FadeOp(int alpha);
    int level() const { return fade_level; }
    void fill(std::uint16_t* begin, std::uint16_t* end) const override;

private:
    int fade_level = 16;
};

// The fade rule of one level for one pixel, or for two pixels packed in a 32-bit word.
std::uint16_t fade_pixel(std::uint16_t p, int level);

} // namespace gui
