#include "platform/gdi/text_renderer.h"

#include "platform/gdi/glyph_ink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

namespace {

constexpr char16_t ellipsis_text[] = u"...";

// The units a line draws: the caller's text, or a part of it, then the three dots when it was
// cut to fit. Nothing is copied unless prefixes are taken out.
struct Line {
    std::u16string_view text;
    std::u16string_view dots;
    // Index in text of the unit the prefix marks, -1 for none.
    int marked = -1;
};

// The text without its prefix marks, in a buffer that is kept, so that a warm line allocates
// nothing.
Line strip_prefixes(const char16_t* text, int count)
{
    thread_local std::u16string stripped;
    stripped.clear();
    Line line;
    for (int i = 0; i < count; ++i) {
        if (text[i] == u'&') {
            if (i + 1 >= count)
                break;
            ++i;
            if (text[i] != u'&')
                line.marked = static_cast<int>(stripped.size());
        }
        stripped.push_back(text[i]);
    }
    line.text = stripped;
    return line;
}

// Calls f(index of its first unit, units it takes, glyph) for every code point of the text.
template<typename F> void for_each_glyph(FaceInstance& face, std::u16string_view text, F&& f)
{
    const int count = static_cast<int>(text.size());
    for (int i = 0, units = 1; i < count; i += units) {
        const char16_t unit = text[static_cast<std::size_t>(i)];
        units = 1;
        const char32_t code_point
            = unit < 0xD800 || unit > 0xDFFF ? unit : code_point_at(text.data(), count, i, units);
        f(i, units, face.glyph(code_point));
    }
}

int width_of(FaceInstance& face, std::u16string_view text)
{
    int width = 0;
    for_each_glyph(face, text, [&](int, int, const Glyph& g) { width += g.advance; });
    return width;
}

int width_of(FaceInstance& face, const Line& line)
{
    return width_of(face, line.text) + width_of(face, line.dots);
}

// Cuts the text so that it and the three dots fit the width.
void add_ellipsis(FaceInstance& face, Line& line, int width)
{
    if (width_of(face, line.text) <= width)
        return;
    const int dots = width_of(face, ellipsis_text);
    int keep = 0, used = 0;
    bool full = false;
    for_each_glyph(face, line.text, [&](int i, int units, const Glyph& g) {
        if (full || used + g.advance + dots > width) {
            full = true;
            return;
        }
        used += g.advance;
        keep = i + units;
    });
    line.text = line.text.substr(0, static_cast<std::size_t>(keep));
    line.dots = ellipsis_text;
    if (line.marked >= keep)
        line.marked = -1;
}

struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Boxes that do not overlap give a result whose left is not below its right, or top not below its
// bottom, which the drawing loops treat as empty.
Box intersect(Box a, Box b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom)};
}

} // namespace

int measure_units(FaceInstance& face, const char16_t* text, int count, int* extents)
{
    int width = 0;
    for_each_glyph(face, {text, static_cast<std::size_t>(count)}, [&](int i, int units, const Glyph& g) {
        width += g.advance;
        if (extents) {
            extents[i] = width;
            if (units == 2)
                extents[i + 1] = width;
        }
    });
    return width;
}

int count_fitting(FaceInstance& face, const char16_t* text, int count, int max_extent)
{
    int width = 0, fit = 0;
    bool full = false;
    for_each_glyph(face, {text, static_cast<std::size_t>(count)}, [&](int i, int units, const Glyph& g) {
        width += g.advance;
        full = full || width > max_extent;
        if (!full)
            fit = i + units;
    });
    return fit;
}

namespace {

// What a line draws in its rectangle, how high it goes, and the part of the target it may change.
struct Placement {
    Line line;
    int y = 0;
    Box clip;
    bool empty = false;
};

Placement place_line(const DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
    const RECT& rect, UINT format)
{
    Placement at;
    at.line = (format & DT_NOPREFIX) ? Line {{text, static_cast<std::size_t>(count)}, {}, -1}
                                     : strip_prefixes(text, count);
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
        add_ellipsis(face, at.line, rect.right - rect.left);

    const int text_height = face.height();
    at.y = rect.top;
    if (format & DT_VCENTER)
        at.y += (rect.bottom - rect.top - text_height) / 2;
    else if (format & DT_BOTTOM)
        at.y = rect.bottom - text_height;

    at.clip = {0, 0, 0, 0};
    if (context.target != nullptr)
        at.clip = {0, 0, context.target->width(), context.target->height()};
    if (!(format & DT_NOCLIP))
        at.clip = intersect(at.clip, {rect.left, rect.top, rect.right, rect.bottom});
    at.empty = at.clip.left >= at.clip.right || at.clip.top >= at.clip.bottom;
    return at;
}

// Where a line of the width starts in its rectangle.
int line_x(const RECT& rect, UINT format, int text_width)
{
    if (format & DT_CENTER)
        return rect.left + (rect.right - rect.left - text_width) / 2;
    if (format & DT_RIGHT)
        return rect.right - text_width;
    return rect.left;
}

RECT rect_of(Box box)
{
    return {box.left, box.top, box.right, box.bottom};
}

Box box_of(const RECT& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Grows the ink box by the part of a box inside the clip.
void add_ink(Box& ink, Box box, Box clip)
{
    box = intersect(box, clip);
    if (box.left >= box.right || box.top >= box.bottom)
        return;
    if (ink.left >= ink.right) {
        ink = box;
        return;
    }
    ink = {std::min(ink.left, box.left), std::min(ink.top, box.top), std::max(ink.right, box.right),
        std::max(ink.bottom, box.bottom)};
}

void bar(Surface& surface, Box clip, const GlyphInk& ink, Box box)
{
    box = intersect(box, clip);
    for (int y = box.top; y < box.bottom; ++y) {
        std::uint16_t* row = surface.row(y);
        for (int x = box.left; x < box.right; ++x)
            row[x] = ink.blend(row[x], 255);
    }
}

} // namespace

void lay_out_line(const DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
    const RECT& rect, UINT format, LaidLine& laid)
{
    const Placement at = place_line(context, face, text, count, rect, format);
    laid.glyphs.clear();
    laid.mark_after = -1;
    laid.underline = false;
    laid.background = false;
    laid.clip = rect_of(at.clip);
    laid.drawable = context.target != nullptr && !at.empty && !(format & DT_CALCRECT);
    laid.ink = {0, 0, 0, 0};
    if (!laid.drawable) {
        laid.text_width = (format & DT_CALCRECT) ? width_of(face, at.line) : 0;
        return;
    }

    // The glyphs are placed from a pen at 0 first: where the line starts depends on its width,
    // which the same walk gives.
    const int baseline = at.y + face.ascent();
    laid.baseline = baseline;
    int pen = 0;
    int mark_pen = 0, mark_advance = 0;
    auto place = [&](const Glyph& g) {
        laid.glyphs.push_back({&g, pen});
        pen += g.advance;
    };
    for_each_glyph(face, at.line.text, [&](int i, int, const Glyph& g) {
        if (i == at.line.marked) {
            laid.mark_after = static_cast<int>(laid.glyphs.size()) + 1;
            mark_pen = pen;
            mark_advance = g.advance;
        }
        place(g);
    });
    for_each_glyph(face, at.line.dots, [&](int, int, const Glyph& g) { place(g); });
    laid.text_width = pen;
    const int x = line_x(rect, format, pen);

    Box ink {0, 0, 0, 0};
    if (context.background_mode == OPAQUE) {
        laid.background = true;
        const Box behind {x, at.y, x + laid.text_width, at.y + face.height()};
        laid.background_box = rect_of(behind);
        add_ink(ink, behind, at.clip);
    }
    for (PlacedGlyph& placed : laid.glyphs) {
        placed.pen_x += x;
        const Glyph& g = *placed.glyph;
        const int x0 = placed.pen_x + g.left, y0 = baseline - g.top;
        add_ink(ink, {x0, y0, x0 + g.width, y0 + g.rows}, at.clip);
    }
    if (laid.mark_after >= 0) {
        const Box mark {x + mark_pen, baseline + 1, x + mark_pen + mark_advance, baseline + 2};
        laid.mark = rect_of(mark);
        add_ink(ink, mark, at.clip);
    }
    if (face.underline()) {
        const int top = baseline + face.underline_offset();
        const Box under {x, top, x + laid.text_width, top + face.underline_thickness()};
        laid.underline = true;
        laid.underline_bar = rect_of(under);
        add_ink(ink, under, at.clip);
    }
    laid.ink = rect_of(ink);
}

void draw_laid_line(DeviceContext& context, const LaidLine& laid)
{
    draw_laid_line(context, laid, laid.clip);
}

void draw_laid_line(DeviceContext& context, const LaidLine& laid, const RECT& within)
{
    if (!laid.drawable)
        return;
    Surface& surface = *context.target;
    const Box clip = box_of(within);
    if (laid.background)
        bar(surface, clip, GlyphInk(context.background_colour), box_of(laid.background_box));
    const GlyphInk ink(context.text_colour);
    const int count = static_cast<int>(laid.glyphs.size());
    // The prefix mark is drawn over the glyphs before it and under those after it.
    const int before = laid.mark_after < 0 ? count : laid.mark_after;
    ink.glyphs(surface, within, laid.glyphs.data(), before, laid.baseline);
    if (laid.mark_after >= 0) {
        bar(surface, clip, ink, box_of(laid.mark));
        ink.glyphs(surface, within, laid.glyphs.data() + before, count - before, laid.baseline);
    }
    if (laid.underline)
        bar(surface, clip, ink, box_of(laid.underline_bar));
}

namespace {

// What a laid-out line depends on besides its face's glyphs: the same key lays out the same line.
struct LineKey {
    std::uint64_t face = 0;
    RECT rect {};
    UINT format = 0;
    int background_mode = 0;
    bool has_target = false;
    int target_width = 0;
    int target_height = 0;

    bool operator==(const LineKey& other) const
    {
        return face == other.face && rect.left == other.rect.left && rect.top == other.rect.top
            && rect.right == other.rect.right && rect.bottom == other.rect.bottom && format == other.format
            && background_mode == other.background_mode && has_target == other.has_target
            && target_width == other.target_width && target_height == other.target_height;
    }

    // Whether this is the key of a line drawn so, compared field by field without making it.
    bool is_of(const DeviceContext& context, const FaceInstance& of, const RECT& r, UINT f) const
    {
        const Surface* target = context.target;
        return face == of.serial() && format == f && rect.left == r.left && rect.top == r.top
            && rect.right == r.right && rect.bottom == r.bottom && background_mode == context.background_mode
            && has_target == (target != nullptr) && target_width == (target ? target->width() : 0)
            && target_height == (target ? target->height() : 0);
    }
};

// A line as laid out for a key and a text, with its glyphs gathered into a sheet when they can be.
struct CachedLine {
    std::size_t hash = 0;
    LineKey key;
    std::u16string text;
    LaidLine line;
    CoverageSheet sheet;
    // Gathered when the line is drawn again, so that a line drawn once costs no more than before.
    enum class Sheet { not_yet, usable, unusable } sheet_state = Sheet::not_yet;
    bool drawn_before = false;
    // Held by a call still drawing it, which a line laid out meanwhile must not take.
    int holders = 0;
    bool filled = false;
};

LineKey key_of(const DeviceContext& context, FaceInstance& face, const RECT& rect, UINT format)
{
    LineKey key {face.serial(), rect, format, context.background_mode, context.target != nullptr};
    if (context.target) {
        key.target_width = context.target->width();
        key.target_height = context.target->height();
    }
    return key;
}

std::uint64_t pair_of(LONG a, LONG b)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
}

std::size_t hash_of(const LineKey& key, std::u16string_view text)
{
    // Four units or two fields to a word, each word mixed in with one multiply.
    constexpr std::uint64_t factor = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = text.size();
    auto add = [&](std::uint64_t v) { h = (h ^ v) * factor; };
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, sizeof word);
        add(word);
    }
    std::uint64_t rest = 0;
    if (i < text.size())
        std::memcpy(&rest, text.data() + i, (text.size() - i) * sizeof(char16_t));
    add(rest);
    add(key.face);
    add(pair_of(key.rect.left, key.rect.top));
    add(pair_of(key.rect.right, key.rect.bottom));
    add(pair_of(static_cast<LONG>(key.format), key.background_mode * 2 + (key.has_target ? 1 : 0)));
    add(pair_of(key.target_width, key.target_height));
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Compared four units to a word in line, as most lines are a few words long.
bool same_text(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 4 <= a.size(); i += 4) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y)
            return false;
    }
    for (; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The lines a thread drew last, so that a line drawn again as it was is not laid out again.
// Its storage is kept, so that a warm line allocates nothing.
class LineCache {
public:
    // The line, laid out anew when it is not kept; into own when every kept line is held. A
    // hint is tried before the look-up and left pointing at the line found or made.
    CachedLine& line(const DeviceContext& context, FaceInstance& face, std::u16string_view text,
        const RECT& rect, UINT format, std::unique_ptr<CachedLine>& own, LineHint* hint)
    {
        if (hint && hint->slot < size) {
            CachedLine& hinted = lines[hint->slot];
            if (hinted.filled && hinted.key.is_of(context, face, rect, format)
                && same_text(hinted.text, text))
                return hinted;
        }
        CachedLine& found
            = look_up(context, face, text, rect, format, key_of(context, face, rect, format), own);
        if (hint)
            hint->slot = &found == own.get() ? ~std::uint32_t {0}
                                             : static_cast<std::uint32_t>(&found - lines.data());
        return found;
    }

private:
    CachedLine& look_up(const DeviceContext& context, FaceInstance& face, std::u16string_view text,
        const RECT& rect, UINT format, const LineKey& key, std::unique_ptr<CachedLine>& own)
    {
        const std::size_t hash = hash_of(key, text);
        for (CachedLine& cached : lines)
            if (cached.filled && cached.hash == hash && cached.key == key && same_text(cached.text, text))
                return cached;
        CachedLine* free = free_line();
        if (!free) {
            own = std::make_unique<CachedLine>();
            free = own.get();
        }
        CachedLine& fresh = *free;
        fresh.filled = false;
        fresh.hash = hash;
        fresh.key = key;
        fresh.text.assign(text);
        lay_out_line(
            context, face, fresh.text.data(), static_cast<int>(fresh.text.size()), rect, format, fresh.line);
        fresh.sheet_state = CachedLine::Sheet::not_yet;
        fresh.drawn_before = false;
        fresh.filled = true;
        return fresh;
    }

    // The next line in turn that no call holds; null when every line is held.
    CachedLine* free_line()
    {
        for (std::size_t tries = 0; tries < lines.size(); ++tries) {
            CachedLine& next = lines[turn];
            turn = (turn + 1) % lines.size();
            if (next.holders == 0)
                return &next;
        }
        return nullptr;
    }

    static constexpr std::size_t size = 32;
    std::array<CachedLine, size> lines;
    std::size_t turn = 0;
};

thread_local LineCache line_cache;

// A cached line held for the length of a call that may draw text of its own meanwhile.
class HeldLine {
public:
    HeldLine(const DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
        const RECT& rect, UINT format, LineHint* hint = nullptr)
        : cached(
            line_cache.line(context, face, {text, static_cast<std::size_t>(count)}, rect, format, own, hint))
    {
        ++cached.holders;
    }
    ~HeldLine() { --cached.holders; }
    HeldLine(const HeldLine&) = delete;
    HeldLine& operator=(const HeldLine&) = delete;

    const LaidLine& line() const { return cached.line; }
    // The line's sheet, from its second drawing on; null before, or when it has none.
    const CoverageSheet* sheet() const
    {
        using Sheet = CachedLine::Sheet;
        if (cached.sheet_state == Sheet::not_yet && cached.drawn_before) {
            const LaidLine& laid = cached.line;
            const bool usable = laid.drawable && !laid.background && laid.mark_after < 0 && !laid.underline
                && gather_glyphs(laid.clip, laid.glyphs.data(), static_cast<int>(laid.glyphs.size()),
                    laid.baseline, laid.ink, cached.sheet);
            cached.sheet_state = usable ? Sheet::usable : Sheet::unusable;
        }
        return cached.sheet_state == Sheet::usable ? &cached.sheet : nullptr;
    }
    // Draws the line inside the clip.
    void draw(DeviceContext& context, const RECT& clip) const
    {
        const LaidLine& laid = cached.line;
        if (!laid.drawable)
            return;
        if (const CoverageSheet* gathered = sheet())
            GlyphInk(context.text_colour).sheet(*context.target, clip, *gathered, {0, 0}, 0);
        else
            draw_laid_line(context, laid, clip);
        cached.drawn_before = true;
    }

private:
    std::unique_ptr<CachedLine> own;
    CachedLine& cached;
};

} // namespace

int draw_line(
    DeviceContext& context, FaceInstance& face, const char16_t* text, int count, RECT& rect, UINT format)
{
    const int text_height = face.height();
    const HeldLine held(context, face, text, count, rect, format);
    if (format & DT_CALCRECT) {
        rect.right = rect.left + held.line().text_width;
        rect.bottom = rect.top + text_height;
        return text_height;
    }
    held.draw(context, held.line().clip);
    return text_height;
}

int draw_line_with_ink(DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
    const RECT& rect, UINT format, InkReady ready, LineHint* hint)
{
    const HeldLine held(context, face, text, count, rect, format, hint);
    const LaidLine& line = held.line();
    RECT area = line.ink;
    if (area.left < area.right && ready(area))
        held.draw(context, rect_of(intersect(box_of(line.clip), box_of(area))));
    return face.height();
}

bool draw_line_onto(DeviceContext& context, FaceInstance& face, const char16_t* text, int count,
    const RECT& rect, UINT format, const RECT& area, Surface& onto, POINT shift, std::uint16_t flag,
    LineHint* hint)
{
    if (format & DT_CALCRECT)
        return false;
    const HeldLine held(context, face, text, count, rect, format, hint);
    const LaidLine& line = held.line();
    const Box clip = intersect(intersect(box_of(line.clip), box_of(line.ink)), box_of(area));
    if (!line.drawable || clip.left >= clip.right || clip.top >= clip.bottom)
        return true;
    const CoverageSheet* sheet = held.sheet();
    if (!sheet)
        return false;
    GlyphInk(context.text_colour).sheet(onto, rect_of(clip), *sheet, shift, flag);
    return true;
}

RECT line_ink_box(
    const DeviceContext& context, FaceInstance& face, const char16_t* text, int count, RECT rect, UINT format)
{
    const HeldLine held(context, face, text, count, rect, format);
    return held.line().ink;
}

} // namespace platform
