/*
 * Draws one page turning into another about a horizontal axis, in perspective. start turns both
 * page sizes into edges in space, and apply blends these by play_progress, rotates them by up to
 * half a turn, projects the upper and lower edge, and fills the rows between with stretched source
 * rows. The outgoing page is shown until the projected edges change places, then the incoming one.
 * apply relies on the size and edges that start stored, so start must come first.
 */
#include "gui/graphics/transition.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gui {

namespace {

Vec3 mix(const Vec3& a, const Vec3& b, double p)
{
    return {(1 - p) * a.x + p * b.x, (1 - p) * a.y + p * b.y, (1 - p) * a.z + p * b.z};
}

Vec3 operator+(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Depths this close to the eye or behind it have no sensible projection.
constexpr double min_depth = 1e-3;

struct Edge {
    double left_x = 0.0;
    double right_x = 0.0;
    double y = 0.0;
    double inverse_z = 0.0;
    double fraction = 0.0;
};

// Takes y and inverse depth from the left end alone. That holds because start gives both ends the
// same y and z, and apply adds the same rotation vector to both.
Edge project(const Vec3& left, const Vec3& right, double fraction, Pair size)
{
    const double h = size.y;
    const double w = size.x;
    return {h * left.x / left.z + w * 0.5, h * right.x / right.z + w * 0.5, h * left.y / left.z + h * 0.5,
        1.0 / left.z, fraction};
}

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Copies one row of the page: destination columns [left, right) sampled with a fixed-point step.
void copy_row(std::uint16_t* dst, int count, const std::uint16_t* row, int source_width,
    std::int64_t position, std::int64_t step)
{
    // The clamp keeps the index inside the source row whatever position and step give;
    // source_width must be at least 1.
    for (int i = 0; i < count; ++i, position += step) {
        const std::int64_t x = std::clamp<std::int64_t>(position >> fixed_point_shift, 0, source_width - 1);
        dst[i] = row[x];
    }
}

} // namespace

void FlipTransition::start(RenderSurface* from, int direction, RenderSurface* to)
{
    Transition::start(from, direction, to);
    showing_back = false;
    size = incoming.size();
    const int half_w = size.x / 2;
    const int half_h = size.y / 2;
    auto edges = [&](Pair s, Vec3& left, Vec3& right, double& half) {
        if (half_h == 0) {
            left = right = {};
            half = 0.0;
            return;
        }
        // Lengths are in half heights of the incoming page, and at depth 2 a page projects to its
        // own pixel size, aligned to the top left. At 240 by 320, left.x is -0.75, which project
        // turns into 320 * -0.75 / 2 + 120 = 0.
        const double y = static_cast<double>(s.y / 2 - half_h) / half_h;
        left = {static_cast<double>(-half_w) / half_h, y, 2.0};
        right = {static_cast<double>(s.x - half_w) / half_h, y, 2.0};
        half = (s.y * 0.5) / half_h;
    };
    edges(outgoing.size(), left_from, right_from, half_from);
    edges(incoming.size(), left_to, right_to, half_to);
}

void FlipTransition::apply(RenderTarget& target, Pair offset)
{
    platform::Surface* view = target.view();
    const int w = size.x, h = size.y;
    // A target under two pixels high has no axis to turn the page on.
    if (!view || h < 2 || w < 1)
        return;
    const double p = play_progress;
    // Blending the edges lets the outline grow or shrink smoothly between pages of different
    // sizes.
    const Vec3 a = mix(left_from, left_to, p);
    const Vec3 b = mix(right_from, right_to, p);
    const double half = (1 - p) * half_from + p * half_to;
    const double angle = std::numbers::pi * p;
    const Vec3 v {0.0, half * std::cos(angle), half * std::sin(angle)};
    const Vec3 c1 = a + v, c2 = a - v, c3 = b + v, c4 = b - v;
    // c3 and c4 have the same depths as c1 and c2, so two tests cover all four corners.
    if (c1.z < min_depth || c2.z < min_depth)
        return;

    Edge top = project(c2, c4, 0.0, size);
    Edge bottom = project(c1, c3, 1.0, size);
    const RenderSurface* page = &outgoing;
    showing_back = bottom.y < top.y;
    if (showing_back) {
        // After the swap the fractions are set anew so that the upper screen edge samples the
        // first row of the incoming page and it appears upright.
        std::swap(top, bottom);
        top.fraction = 0.0;
        bottom.fraction = 1.0;
        page = &incoming;
    }
    const platform::Surface* source = page->view();
    if (!source || bottom.y - top.y <= 0.0 || !std::isfinite(top.y) || !std::isfinite(bottom.y))
        return;

    // Rows are bounded by the area and the target's clip, whatever the projection gives.
    const int first_row = std::max({0, target.clip_min().y - offset.y});
    const int end_row = std::min({h, target.clip_max().y - offset.y, view->height() - offset.y});
    const int clip_left = std::max({0, target.clip_min().x - offset.x, -offset.x});
    const int clip_right = std::min({w, target.clip_max().x - offset.x, view->width() - offset.x});
    if (first_row >= end_row || clip_left >= clip_right)
        return;
    const double span_y = bottom.y - top.y;
    // Jumps over rows above the visible area in whole steps, so clipping does not shift the
    // sampling. With top.y at -100.5 and first_row 0, n is 99 and y starts at -1.5; two rows are
    // skipped before row 0.
    double n = std::max(0.0, std::floor(first_row - top.y) - 1.0);
    for (double y = top.y + n; y < bottom.y; y += 1.0) {
        const int row = static_cast<int>(std::floor(y));
        if (row >= end_row)
            break;
        if (row < first_row)
            continue;
        const double t = (y - top.y) / span_y;
        const double left = lerp(top.left_x, bottom.left_x, t);
        const double right = lerp(top.right_x, bottom.right_x, t);
        // Written as a negation so that NaN is rejected too.
        if (!(right > left) || !std::isfinite(left) || !std::isfinite(right))
            continue;
        const double inverse_z = lerp(top.inverse_z, bottom.inverse_z, t);
        // Over the screen, 1/z and fraction/z change linearly but fraction itself does not. With
        // depth 1 at the top and 3 at the bottom, halfway down gives (1/6) / (2/3) = 0.25, so the
        // nearer part of the page takes more rows.
        const double fraction_z = lerp(top.fraction * top.inverse_z, bottom.fraction * bottom.inverse_z, t);
        const double fraction = fraction_z / inverse_z;
        const double k = 1.0 / (right - left);
        int lx = static_cast<int>(std::max(left, -1e9));
        int rx = static_cast<int>(std::min(right, 1e9));
        double start = 0.0;
        if (lx < clip_left) {
            // The share of the row cut off at the left: with lx -50, clip_left 0 and a row 200
            // wide, sampling starts at 0.25 of the source.
            start = (clip_left - lx) * k;
            lx = clip_left;
        }
        rx = std::min(rx, clip_right);
        if (rx <= lx)
            continue;
        const int sw = source->width(), sh = source->height();
        const int source_row = std::clamp(static_cast<int>(sh * fraction), 0, sh - 1);
        // Depth is constant along a row, so an even step is enough: 240 source pixels over 120
        // columns step by 2.
        const auto step = static_cast<std::int64_t>(sw * k * fixed_point_one);
        const auto position = static_cast<std::int64_t>(sw * start * fixed_point_one);
        copy_row(
            view->row(offset.y + row) + offset.x + lx, rx - lx, source->row(source_row), sw, position, step);
    }
}

} // namespace gui
