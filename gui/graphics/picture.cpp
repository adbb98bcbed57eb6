#include "gui/graphics/picture.h"

#include "platform/never_destroyed.h"

#include <algorithm>

namespace gui {

namespace {

// Shifts beyond this would scale a bitmap past any screen.
constexpr int max_shift = 4;

// How one axis of a destination rectangle maps onto the start border, the tiled middle and the
// end border of a picture, from the first destination pixel drawn.
struct AxisPlan {
    int first = 0;
    GrowRuns runs;
    bool empty = false;
};

AxisPlan grow_split_axis(int a, int length, int x0, int x1, int x2, int x3, int lo, int hi)
{
    AxisPlan plan;
    GrowRuns& runs = plan.runs;
    const int start = x1 - x0, end = x3 - x2;
    runs.start_source = x0;
    if (length > start + end) {
        runs.start_length = start;
        runs.end_length = end;
        runs.end_source = x2;
    } else {
        const int half = length / 2;
        int m = (length - 1) / 2;
        if (start < half)
            m += half - start;
        runs.end_length = std::min(end, m);
        runs.end_source = x3 - runs.end_length;
        runs.start_length = std::min(start, half) + (end < m ? m - end : 0);
    }
    runs.middle_length = length - runs.start_length - runs.end_length;
    const int tile = x2 - x1;
    int phase = 0;

    plan.first = a;
    if (a < lo) {
        int cut = lo - a;
        plan.first = lo;
        if (cut < runs.start_length) {
            runs.start_length -= cut;
            runs.start_source += cut;
        } else {
            cut -= runs.start_length;
            runs.start_length = 0;
            if (cut < runs.middle_length) {
                runs.middle_length -= cut;
                phase = tile > 0 ? cut % tile : 0;
            } else {
                cut -= runs.middle_length;
                runs.middle_length = 0;
                if (cut < runs.end_length) {
                    runs.end_length -= cut;
                    runs.end_source += cut;
                } else {
                    plan.empty = true;
                }
            }
        }
    }
    if (a + length > hi) {
        int excess = a + length - hi;
        const int from_end = std::min(excess, runs.end_length);
        runs.end_length -= from_end;
        excess -= from_end;
        const int from_middle = std::min(excess, runs.middle_length);
        runs.middle_length -= from_middle;
        excess -= from_middle;
        runs.start_length -= excess;
        if (runs.start_length < 0)
            plan.empty = true;
    }
    runs.middle_first = x1 + phase;
    runs.wrap_to = x1;
    runs.wrap_at = x2;
    return plan;
}

// The part of the rectangle (position, size) inside the target's clip and its view, from lo up
// to hi; false when no pixel is.
bool clipped(const RenderTarget& target, Pair position, Pair size, Pair& lo, Pair& hi)
{
    const platform::Surface* view = target.view();
    if (!view)
        return false;
    lo = point_max(point_max(target.clip_min(), position), {0, 0});
    hi = point_min(point_min(target.clip_max(), position + size), {view->width(), view->height()});
    return lo.x < hi.x && lo.y < hi.y;
}

// The rows of a split picture from its first pixel drawn, lo, on. A split axis starts at lo:
// the rectangle begins at or before it.
template<typename Op>
void draw_split(platform::Surface& view, Pair lo, const platform::Surface& bitmap, const GrowRuns& x,
    const GrowRuns& y, int shift, const Op& op)
{
    std::uint16_t* first = view.row(lo.y) + lo.x;
    // Drawing a picture into its own bitmap must go row by row in order; any other draw is
    // one call for all its rows.
    if (surfaces_overlap(view, bitmap))
        op.PixelOp::grow_rows(first, view.pitch(), bitmap.pixels(), bitmap.pitch(), x, y, shift);
    else
        op.grow_rows(first, view.pitch(), bitmap.pixels(), bitmap.pitch(), x, y, shift);
}

const std::shared_ptr<PictureRep>& empty_rep()
{
    // Never freed, so that pictures in other static objects may outlive it at exit.
    static platform::NeverDestroyed<const std::shared_ptr<PictureRep>> rep(
        std::make_shared<PictureRep>(u"", platform::create_memory_surface(1, 1)));
    return *rep;
}

Pair whole_size(const std::shared_ptr<PictureRep>& rep)
{
    return rep->size();
}

} // namespace

PictureRep::PictureRep(std::u16string name, std::unique_ptr<platform::Surface> surface)
    : loaded_name(std::move(name))
    , owned_surface(std::move(surface))
{
}

Pair PictureRep::size() const
{
    return owned_surface ? Pair {owned_surface->width(), owned_surface->height()} : Pair {};
}

void PictureRep::draw(
    RenderTarget& target, Pair position, Pair size, const PixelOp& op, const GrowParts& parts) const
{
    Pair lo, hi;
    if (!owned_surface || !clipped(target, position, size, lo, hi))
        return;
    const AxisPlan px = grow_split_axis(
        position.x, size.x, parts.origin.x, parts.border_min.x, parts.size.x, parts.border_max.x, lo.x, hi.x);
    const AxisPlan py = grow_split_axis(
        position.y, size.y, parts.origin.y, parts.border_min.y, parts.size.y, parts.border_max.y, lo.y, hi.y);
    if (px.empty || py.empty)
        return;
    draw_split(*target.view(), lo, *owned_surface, px.runs, py.runs, parts.shift, op);
}

// The change is made in place and cannot be undone, but repeating it has no further effect. A
// non-key pixel 0x7BEF becomes 0x7820.
void PictureRep::make_disabled()
{
    if (!owned_surface)
        return;
    for (int y = 0; y < owned_surface->height(); ++y) {
        std::uint16_t* row = owned_surface->row(y);
        for (int x = 0; x < owned_surface->width(); ++x)
            if (row[x] != key_colour)
                row[x] &= 0xF820;
    }
}

Picture::Picture()
    : shared_bitmap(empty_rep())
{
    // All parts (0,0): the default picture names no pixels of its bitmap and draws nothing.
}

// The rep must not be null. Both borders are empty and the whole bitmap is the middle, so a larger
// rectangle repeats it.
Picture::Picture(std::shared_ptr<PictureRep> rep)
    : shared_bitmap(std::move(rep))
{
    const Pair whole = whole_size(shared_bitmap);
    grow_parts = {{0, 0}, {0, 0}, whole, whole, 0};
}

Picture Picture::from_surface(std::unique_ptr<platform::Surface> surface, std::u16string name)
{
    if (!surface)
        return Picture();
    return Picture(std::make_shared<PictureRep>(std::move(name), std::move(surface)));
}

Picture Picture::from_parts(Pair origin, Pair border_min, Pair size, Pair border_max, const Picture& bitmap,
    int shift, std::uint8_t flag)
{
    Picture picture(bitmap.shared_bitmap);
    shift = std::clamp(shift, 0, max_shift);
    // The limits are in source units, hence the shift is clamped first: 16 pixels at shift 2 give
    // 64.
    const Pair limit {picture.bitmap_size().x << shift, picture.bitmap_size().y << shift};
    // Skins are installed by users: every coordinate stays inside the bitmap and in order.
    auto keep = [](int value, int low, int high) { return std::clamp(value, low, std::max(low, high)); };
    // The order of these assignments matters, since each part is the lower bound of the next. A
    // size.x of 10 after a border_min.x of 20 becomes 20, leaving no middle to tile.
    GrowParts& parts = picture.grow_parts;
    parts.origin = {keep(origin.x, 0, limit.x), keep(origin.y, 0, limit.y)};
    parts.border_min
        = {keep(border_min.x, parts.origin.x, limit.x), keep(border_min.y, parts.origin.y, limit.y)};
    parts.size = {keep(size.x, parts.border_min.x, limit.x), keep(size.y, parts.border_min.y, limit.y)};
    parts.border_max = {keep(border_max.x, parts.size.x, limit.x), keep(border_max.y, parts.size.y, limit.y)};
    parts.shift = shift;
    picture.flag_byte = flag;
    return picture;
}

// Bitmaps are compared by identity, so equal pixels in two separate bitmaps do not make pictures
// equal.
bool Picture::equals(const Picture& other) const
{
    return grow_parts.origin == other.grow_parts.origin
        && grow_parts.border_min == other.grow_parts.border_min && grow_parts.size == other.grow_parts.size
        && grow_parts.border_max == other.grow_parts.border_max && shared_bitmap == other.shared_bitmap
        && grow_parts.shift == other.grow_parts.shift;
}

void Picture::draw(RenderTarget& target, Pair position, Pair size, const PixelOp& op) const
{
    draw_through(target, position, size, op);
}

void Picture::draw(RenderTarget& target, Pair position, Pair size, const CopyOp& op) const
{
    draw_through(target, position, size, op);
}

template<typename Op>
void Picture::draw_through(RenderTarget& target, Pair position, Pair size, const Op& op) const
{
    const platform::Surface* bitmap = shared_bitmap->surface();
    Pair lo, hi;
    if (!bitmap || !clipped(target, position, size, lo, hi))
        return;
    const Pair cut = lo - position, excess = position + size - hi;
    KeptSplit& kept = kept_split;
    if (!kept.valid || kept.size != size || kept.cut != cut || kept.excess != excess) {
        const GrowParts& parts = grow_parts;
        const AxisPlan px = grow_split_axis(position.x, size.x, parts.origin.x, parts.border_min.x,
            parts.size.x, parts.border_max.x, lo.x, hi.x);
        const AxisPlan py = grow_split_axis(position.y, size.y, parts.origin.y, parts.border_min.y,
            parts.size.y, parts.border_max.y, lo.y, hi.y);
        kept = {true, px.empty || py.empty, size, cut, excess, px.runs, py.runs};
    }
    if (!kept.empty)
        draw_split(*target.view(), lo, *bitmap, kept.x, kept.y, grow_parts.shift, op);
}

// Parts cut from the default picture share its bitmap and count as empty too, whatever their
// coordinates.
bool Picture::is_empty() const
{
    return shared_bitmap == empty_rep();
}

} // namespace gui
