#include "gui/graphics/render_target.h"

#include <algorithm>
#include <cstring>

namespace gui {

namespace {

std::uintptr_t address(const void* p)
{
    // Compared as integers, because C++ does not specify the order of pointers into unrelated
    // objects.
    return reinterpret_cast<std::uintptr_t>(p);
}

// Whether two runs of bytes share any byte.
bool overlap(const void* a, const void* b, std::size_t bytes)
{
    // Both runs are half open, so runs that only touch do not overlap: 100 bytes at 0 and 100
    // bytes at 100 fail the test 100 < 100.
    return address(a) < address(b) + bytes && address(b) < address(a) + bytes;
}

// Rows of `rows` whole, unpadded rows of both surfaces follow each other in memory, so a rule
// that does not read positions can do them as one run. Runs that share memory without being the
// same stay row by row, where the order of rows decides what is read.
bool rows_join(const platform::Surface& destination, const std::uint16_t* dst,
    const platform::Surface& source, const std::uint16_t* src, int w, int rows)
{
    // A pixel takes two bytes: 640 pixels join when both pitches are 1280, while 639 would leave a
    // gap between rows.
    const int bytes = 2 * w;
    if (bytes != destination.pitch() || bytes != source.pitch())
        return false;
    const auto run = static_cast<std::size_t>(bytes) * static_cast<std::size_t>(rows);
    // With dst == src each pixel reads only its own place, so one long run gives the same result
    // as separate rows.
    return dst == src || !overlap(dst, src, run);
}

} // namespace

// Stores the clip as given, without the clamping of set_clip.
RenderTarget::RenderTarget(platform::Surface* view, Pair clip_min, Pair clip_max)
    : clip_low(clip_min)
    , clip_high(clip_max)
    , canvas(view)
{
}

RenderTarget::RenderTarget(platform::Surface& surface)
    : clip_high {surface.width(), surface.height()}
    , canvas(&surface)
{
}

void RenderTarget::set_clip(Pair min, Pair max)
{
    // Without a view the clip stays as it is, so a ClipScope over an empty target changes only the
    // scope count.
    if (!canvas)
        return;
    min = point_max({0, 0}, min);
    max = point_min({canvas->width(), canvas->height()}, max);
    // One empty axis empties both, and max never ends up below min.
    if (max.x <= min.x || max.y <= min.y)
        max = min;
    clip_low = min;
    clip_high = max;
}

void RenderTarget::fill(Pair position, Pair size, const FillOp& op)
{
    if (canvas)
        fill_rect(*canvas, position.x, position.y, size.x, size.y, clip_of(*this), op);
}

ClipScope::ClipScope(RenderTarget& clipped, Pair position, Pair size)
    : saved_min(clipped.clip_low)
    , saved_max(clipped.clip_high)
    , target(&clipped)
{
    ++clipped.open_scopes;
    // The new clip is the overlap with the old one, so a scope cannot widen it. On x, a clip of 0
    // to 100 and a rectangle at 50 of width 80 give 50 to 100.
    clipped.set_clip(point_max(saved_min, position), point_min(saved_max, position + size));
}

ClipScope::~ClipScope()
{
    // Written back directly, since the saved clip needs no clamping. Each scope restores what it
    // found, so closing them out of order would bring back the wrong clip.
    target->clip_low = saved_min;
    target->clip_high = saved_max;
    --target->open_scopes;
}

void fill_rect(platform::Surface& surface, int x, int y, int w, int h, Clip clip, const FillOp& op)
{
    if (w <= 0 || h <= 0)
        return;
    const int min_x = std::max(clip.min_x, 0), max_x = std::min(clip.max_x, surface.width());
    const int min_y = std::max(clip.min_y, 0), max_y = std::min(clip.max_y, surface.height());
    const int first_x = std::max(x, min_x);
    const int first_y = std::max(y, min_y);
    const int width = std::min(max_x - first_x, w - (first_x - x));
    const int height = std::min(max_y - first_y, h - (first_y - y));
    if (width <= 0 || height <= 0)
        return;
    // Whole rows without padding form one run; a fill does not depend on where a pixel is.
    if (2 * width == surface.pitch()) {
        std::uint16_t* begin = surface.row(first_y) + first_x;
        op.fill(begin, begin + static_cast<std::ptrdiff_t>(width) * height);
        return;
    }
    op.fill_rows(surface.row(first_y) + first_x, width, height, surface.pitch());
}

void blit_rect(platform::Surface& destination, int dst_x, int dst_y, int w, int h,
    const platform::Surface& source, int src_x, int src_y, Clip clip, const PixelOp& op)
{
    if (w <= 0 || h <= 0)
        return;
    clip.min_x = std::max(clip.min_x, 0);
    clip.min_y = std::max(clip.min_y, 0);
    clip.max_x = std::min(clip.max_x, destination.width());
    clip.max_y = std::min(clip.max_y, destination.height());
    src_x = std::max(src_x, 0);
    src_y = std::max(src_y, 0);
    if (dst_x < clip.min_x) {
        w -= clip.min_x - dst_x;
        src_x += clip.min_x - dst_x;
        dst_x = clip.min_x;
    }
    if (dst_y < clip.min_y) {
        h -= clip.min_y - dst_y;
        src_y += clip.min_y - dst_y;
        dst_y = clip.min_y;
    }
    w = std::min(w, clip.max_x - dst_x);
    h = std::min(h, clip.max_y - dst_y);
    w = std::min(w, source.width() - src_x);
    h = std::min(h, source.height() - src_y);
    if (w <= 0 || h <= 0)
        return;
    std::uint16_t* first = destination.row(dst_y) + dst_x;
    const std::uint16_t* first_src = source.row(src_y) + src_x;
    if (op.reads() != PixelReads::position && rows_join(destination, first, source, first_src, w, h)) {
        op.span(first, first + static_cast<std::ptrdiff_t>(w) * h, first_src, src_x, src_y);
        return;
    }
    // Row by row in order, in one call: rows that share memory read what earlier rows wrote.
    op.span_rows(first, destination.pitch(), first_src, source.pitch(), w, h, src_x, src_y);
}

void stretch_blit_rect(platform::Surface& destination, int dst_x, int dst_y, int dst_w, int dst_h,
    const platform::Surface& source, int src_x, int src_y, int src_w, int src_h, Clip clip, const PixelOp& op)
{
    // A source rectangle that is partly outside is refused whole, not trimmed as in blit_rect,
    // because trimming would change the scale.
    if (dst_w <= 0 || dst_h <= 0 || src_x < 0 || src_y < 0 || src_w <= 0 || src_h <= 0
        || src_x > source.width() - src_w || src_y > source.height() - src_h)
        return;
    // A caller's clip may reach outside the destination; the rows written never do.
    clip.min_x = std::max(clip.min_x, 0);
    clip.min_y = std::max(clip.min_y, 0);
    clip.max_x = std::min(clip.max_x, destination.width());
    clip.max_y = std::min(clip.max_y, destination.height());
    // 64-bit fixed-point steps keep large scales from overflowing.
    const std::int64_t step_x = (static_cast<std::int64_t>(src_w) * fixed_point_one) / dst_w;
    // Both steps round down, so the last sample stays inside the source. Stretching 100 pixels to
    // 300 gives a step of 341; pixel 299 is at 101959, which shifts down to 99.
    const std::int64_t step_y = (static_cast<std::int64_t>(src_h) * fixed_point_one) / dst_h;
    // The source origin is part of the position, so stretch_span gets row pointers that start at x
    // = 0.
    std::int64_t position_x = static_cast<std::int64_t>(src_x) * fixed_point_one;
    std::int64_t position_y = static_cast<std::int64_t>(src_y) * fixed_point_one;
    // Skipped pixels still advance the position, so clipping does not shift the picture: at step
    // 341, cutting 4 pixels starts at 1364, source pixel 1.
    if (dst_x < clip.min_x) {
        const int d = clip.min_x - dst_x;
        position_x += d * step_x;
        dst_w -= d;
        dst_x = clip.min_x;
    }
    if (dst_y < clip.min_y) {
        const int d = clip.min_y - dst_y;
        position_y += d * step_y;
        dst_h -= d;
        dst_y = clip.min_y;
    }
    dst_w = std::min(dst_w, clip.max_x - dst_x);
    dst_h = std::min(dst_h, clip.max_y - dst_y);
    if (dst_w <= 0 || dst_h <= 0)
        return;
    // A rule of the source alone makes the same row from the same source row, so an enlarged
    // row is copied from the one above instead of being sampled again.
    const bool reuse_rows = op.reads() == PixelReads::source && !surfaces_overlap(destination, source);
    // No source row is -1, so the first row is always sampled.
    int previous_y = -1;
    for (int row = 0; row < dst_h; ++row, position_y += step_y) {
        const int source_y = static_cast<int>(position_y >> fixed_point_shift);
        std::uint16_t* dst = destination.row(dst_y + row) + dst_x;
        // If the surfaces overlapped, writing one row could change the source row, and a copy of
        // the row above could differ from a fresh sample.
        if (reuse_rows && source_y == previous_y)
            std::memcpy(
                dst, destination.row(dst_y + row - 1) + dst_x, static_cast<std::size_t>(dst_w) * sizeof *dst);
        else
            op.stretch_span(dst, dst + dst_w, source.row(source_y), static_cast<int>(position_x),
                static_cast<int>(step_x), source_y);
        previous_y = source_y;
    }
}

} // namespace gui
