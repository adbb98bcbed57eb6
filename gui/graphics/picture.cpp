/*
 * Draws part of a shared bitmap into a rectangle, keeping a border at both ends of each axis and
 * repeating the middle between them. A Picture holds the coordinates and a share of the
 * PictureRep, which owns the surface and does the drawing. Each axis is split and clipped once;
 * then, row by row, the start, middle and end runs go to the PixelOp, which decides how pixels
 * combine. The row loops do not check source coordinates: they rely on the order and limits set
 * when the picture was made.
 */
#include "gui/graphics/picture.h"

#include <algorithm>

namespace gui {

namespace {

// Shifts beyond this would scale a bitmap past any screen.
constexpr int max_shift = 4;

// How one axis of a destination rectangle maps onto the start border, the tiled middle and the
// end border of a picture. Lengths are in destination pixels, sources in 1/2^shift pixels.
struct AxisPlan {
    int first = 0;
    int start_length = 0;
    int start_source = 0;
    int middle_length = 0;
    // The first visible middle pixel may lie inside a tile; from there the source runs up to
    // wrap_at, exclusive, and goes on at wrap_to.
    int middle_first = 0;
    int wrap_to = 0;
    int wrap_at = 0;
    int end_length = 0;
    int end_source = 0;
    bool empty = false;
};

// Splits the whole axis first and then trims the result to [lo, hi), which draw has found to be
// non-empty. One destination pixel advances the source by one unit, so a shift of 1 doubles the
// picture.
AxisPlan grow_split_axis(int a, int length, int x0, int x1, int x2, int x3, int lo, int hi)
{
    AxisPlan plan;
    const int start = x1 - x0, end = x3 - x2;
    plan.start_source = x0;
    if (length > start + end) {
        plan.start_length = start;
        plan.end_length = end;
        plan.end_source = x2;
    } else {
        // Too short for both borders: each gets about half, and what a short border cannot use
        // goes to the other. Both lose their inner side, so the outer edges stay visible, and one
        // pixel is left to the middle. Borders of 10 and 2 in a length of 8 give half = 4 and m =
        // 3: the end takes 2, the start 4 + 1 = 5, the middle 1.
        const int half = length / 2;
        int m = (length - 1) / 2;
        if (start < half)
            m += half - start;
        plan.end_length = std::min(end, m);
        plan.end_source = x3 - plan.end_length;
        plan.start_length = std::min(start, half) + (end < m ? m - end : 0);
    }
    plan.middle_length = length - plan.start_length - plan.end_length;
    const int tile = x2 - x1;
    int phase = 0;

    plan.first = a;
    // The low side cuts the start border, then the middle, then the end border. The phase keeps
    // the tiling anchored to the unclipped rectangle: 21 pixels cut from a middle with a tile of 8
    // leave it starting at unit 5.
    if (a < lo) {
        int cut = lo - a;
        plan.first = lo;
        if (cut < plan.start_length) {
            plan.start_length -= cut;
            plan.start_source += cut;
        } else {
            cut -= plan.start_length;
            plan.start_length = 0;
            if (cut < plan.middle_length) {
                plan.middle_length -= cut;
                phase = tile > 0 ? cut % tile : 0;
            } else {
                cut -= plan.middle_length;
                plan.middle_length = 0;
                if (cut < plan.end_length) {
                    plan.end_length -= cut;
                    plan.end_source += cut;
                } else {
                    plan.empty = true;
                }
            }
        }
    }
    // The high side cuts in the reverse order. Only tails are lost, so the source positions stay
    // valid.
    if (a + length > hi) {
        int excess = a + length - hi;
        const int from_end = std::min(excess, plan.end_length);
        plan.end_length -= from_end;
        excess -= from_end;
        const int from_middle = std::min(excess, plan.middle_length);
        plan.middle_length -= from_middle;
        excess -= from_middle;
        plan.start_length -= excess;
        if (plan.start_length < 0)
            plan.empty = true;
    }
    plan.middle_first = x1 + phase;
    plan.wrap_to = x1;
    plan.wrap_at = x2;
    return plan;
}

// One instance serves the whole process, which lets is_empty compare pointers.
const std::shared_ptr<PictureRep>& empty_rep()
{
    // Never freed, so that pictures in other static objects may outlive it at exit.
    static const auto* rep = new std::shared_ptr<PictureRep>(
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
    platform::Surface* view = target.view();
    if (!view || !owned_surface)
        return;
    // Clip, rectangle and surface are intersected here, which keeps the destination pointers below
    // inside the view.
    const Pair lo = point_max(point_max(target.clip_min(), position), {0, 0});
    const Pair hi = point_min(point_min(target.clip_max(), position + size), {view->width(), view->height()});
    if (lo.x >= hi.x || lo.y >= hi.y)
        return;
    const AxisPlan px = grow_split_axis(
        position.x, size.x, parts.origin.x, parts.border_min.x, parts.size.x, parts.border_max.x, lo.x, hi.x);
    const AxisPlan py = grow_split_axis(
        position.y, size.y, parts.origin.y, parts.border_min.y, parts.size.y, parts.border_max.y, lo.y, hi.y);
    if (px.empty || py.empty)
        return;
    const int shift = parts.shift;
    int y = py.first;
    // Must be called from top to bottom, as each call moves y down one row. With a shift of 1,
    // source indices 6 and 7 both read bitmap row 3.
    auto draw_row = [&](int source_index) {
        const int source_y = source_index >> shift;
        const std::uint16_t* row = owned_surface->row(source_y);
        std::uint16_t* dst = view->row(y) + px.first;
        op.shifted_span(dst, row, px.start_source, px.start_length, shift, source_y);
        dst += px.start_length;
        // A middle of no source length has nothing to tile; its pixels are left as they are.
        if (px.middle_length > 0 && px.wrap_at > px.wrap_to)
            op.wrapped_span(
                dst, row, px.middle_first, px.middle_length, shift, px.wrap_to, px.wrap_at, source_y);
        // Advances even when the middle was not drawn, so that the end border keeps its place.
        dst += px.middle_length;
        op.shifted_span(dst, row, px.end_source, px.end_length, shift, source_y);
        ++y;
    };
    for (int k = 0; k < py.start_length; ++k)
        draw_row(py.start_source + k);
    if (py.wrap_at > py.wrap_to) {
        // With a middle of [4, 7) entered at 5, the rows read are 5, 6, 4, 5 and so on.
        for (int k = 0, index = py.middle_first; k < py.middle_length; ++k) {
            draw_row(index);
            index = index + 1 == py.wrap_at ? py.wrap_to : index + 1;
        }
    } else {
        y += py.middle_length;
    }
    for (int k = 0; k < py.end_length; ++k)
        draw_row(py.end_source + k);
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
    shared_bitmap->draw(target, position, size, op, grow_parts);
}

// Parts cut from the default picture share its bitmap and count as empty too, whatever their
// coordinates.
bool Picture::is_empty() const
{
    return shared_bitmap == empty_rep();
}

} // namespace gui
