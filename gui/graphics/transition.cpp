/*
 * Plays one picture into another by a progress value between 0 and 1. start takes both pictures,
 * advance moves the progress, and apply draws the outgoing picture with a plain copy and then the
 * incoming one over it, at a place and size worked out from the progress alone. Because a frame
 * depends on nothing but the progress, the same formulas serve forward, backward and reversed
 * plays.
 */
#include "gui/graphics/transition.h"

#include <cmath>
#include <numbers>

namespace gui {

namespace {

// advance multiplies these by 5, so a full play takes 0.4 units of dt at speed 0.5, 0.2 at 1.0 and
// about 0.17 at the default 1.1875.
constexpr double pop_speed = 0.5;
constexpr double flip_speed = 0.5;
constexpr double zoom_speed = 1.0;

Pair size_of(const RenderSurface& surface)
{
    return surface.size();
}

} // namespace

// The operation is set here and set_op ignores null, so op() and the apply methods can dereference
// it unchecked.
Transition::Transition(double speed)
    : play_speed(speed)
    , incoming_op(std::make_unique<AlphaOp>(0))
{
}

void Transition::start(RenderSurface* from, int direction, RenderSurface* to)
{
    // Emptied, their memory kept: the exchange hands it to the caller, whose surfaces are made
    // again at the same size without allocating.
    outgoing.empty_keeping_memory();
    incoming.empty_keeping_memory();
    if (from)
        outgoing.swap(*from);
    if (to)
        incoming.swap(*to);
    play_direction = direction;
    play_progress = direction <= 0 ? 1.0 : 0.0;
}

void Transition::advance(double dt)
{
    // At the default speed a dt of 0.016 moves the progress by 0.095, so a play ends on the 11th
    // step. That step also gives up both pictures, and from then on the owner has to draw the
    // settled one itself.
    play_progress += play_speed * 5.0 * play_direction * dt;
    if (play_direction > 0 && play_progress >= 1.0) {
        play_progress = 1.0;
        play_direction = 0;
    } else if (play_direction < 0 && play_progress <= 0.0) {
        play_progress = 0.0;
        play_direction = 0;
    }
    if (play_direction == 0) {
        // Empty while idle, but the memory stays for the owner to hand to the next transition.
        outgoing.empty_keeping_memory();
        incoming.empty_keeping_memory();
    }
}

void Transition::set_op(std::unique_ptr<PixelOp> op)
{
    if (op)
        incoming_op = std::move(op);
}

ScaleTransition::ScaleTransition()
    : Transition(default_speed)
{
}

// An operation given to set_op is not carried over to the clone.
std::unique_ptr<Transition> ScaleTransition::clone() const
{
    return std::make_unique<ScaleTransition>();
}

void ScaleTransition::apply(RenderTarget& target, Pair offset)
{
    const Pair whole = size_of(incoming);
    outgoing.draw(target, offset, CopyOp());
    // Squaring makes the growth start slowly: at progress 0.5 an 800x600 picture is drawn at
    // 200x150, and half the difference puts it at (300,225).
    const Pair s = scaled_pair(whole, play_progress * play_progress);
    incoming.draw_scaled(target, offset + scaled_pair(whole - s, 0.5), s, *incoming_op);
}

PopTransition::PopTransition()
    : Transition(pop_speed)
{
}

std::unique_ptr<Transition> PopTransition::clone() const
{
    return std::make_unique<PopTransition>();
}

void PopTransition::apply(RenderTarget& target, Pair offset)
{
    const Pair whole = size_of(incoming);
    outgoing.draw(target, offset, CopyOp());
    // f is 0 at progress 0, reaches 1 at one third, is about 1.24 at two thirds and comes back to
    // 1 at the end, where the cosine is 0. During the overshoot whole - s is negative, which moves
    // the corner up and left and keeps the picture centred.
    const double t = 1.5 * std::numbers::pi * play_progress;
    const double f = 1.0 - std::cos(t) / (t + 1.0);
    const Pair s = scaled_pair(whole, f);
    incoming.draw_scaled(target, offset + scaled_pair(whole - s, 0.5), s, *incoming_op);
}

SlideTransition::SlideTransition(SlideSide side)
    : Transition(default_speed)
    , entry_side(side)
{
}

std::unique_ptr<Transition> SlideTransition::clone() const
{
    return std::make_unique<SlideTransition>(entry_side);
}

void SlideTransition::apply(RenderTarget& target, Pair offset)
{
    const Pair whole = size_of(incoming);
    const double rest = 1.0 - play_progress;
    // The previous picture's place is derived from the already truncated one of the next, so the
    // two always touch without a gap. Entering from the right at progress 0.25 with width 800,
    // next.x is 600 and previous.x is -200.
    Pair next, previous;
    switch (entry_side) {
    case SlideSide::right:
        next = {static_cast<int>(rest * whole.x), 0};
        previous = {next.x - whole.x, 0};
        break;
    case SlideSide::bottom:
        next = {0, static_cast<int>(rest * whole.y)};
        previous = {0, next.y - whole.y};
        break;
    case SlideSide::left:
        next = {static_cast<int>(rest * -whole.x), 0};
        previous = {next.x + whole.x, 0};
        break;
    case SlideSide::top:
        next = {0, static_cast<int>(rest * -whole.y)};
        previous = {0, next.y + whole.y};
        break;
    }
    // Both pictures hang over the frame's edges while they move; the clip keeps them off the rest
    // of the target.
    ClipScope scope(target, offset, whole);
    outgoing.draw(target, offset + previous, CopyOp());
    incoming.draw(target, offset + next, *incoming_op);
}

ZoomTransition::ZoomTransition(Pair start)
    : Transition(zoom_speed)
    , launch_point(start)
{
}

std::unique_ptr<Transition> ZoomTransition::clone() const
{
    return std::make_unique<ZoomTransition>(launch_point);
}

void ZoomTransition::apply(RenderTarget& target, Pair offset)
{
    const Pair whole = size_of(incoming);
    outgoing.draw(target, offset, CopyOp());
    const double v = play_progress * play_progress;
    const Pair s = scaled_pair(whole, v);
    const Pair centre = scaled_pair(whole, 0.5);
    // The distance from the centre shrinks as the size grows. For 800x600, a launch point of
    // (100,100) and progress 0.5, v is 0.25, travel is (-225,-150) and the 200x150 picture lands
    // at (75,75).
    const Pair travel = scaled_pair(launch_point - centre, 1.0 - v);
    incoming.draw_scaled(target, offset + centre + travel - scaled_pair(s, 0.5), s, *incoming_op);
}

// A zoom cannot be asked for by name, since it needs a launch point.
std::unique_ptr<Transition> create_transition(std::u16string_view name)
{
    if (name == u"scale")
        return std::make_unique<ScaleTransition>();
    if (name == u"pop")
        return std::make_unique<PopTransition>();
    if (name == u"right")
        return std::make_unique<SlideTransition>(SlideSide::right);
    if (name == u"bottom")
        return std::make_unique<SlideTransition>(SlideSide::bottom);
    if (name == u"left")
        return std::make_unique<SlideTransition>(SlideSide::left);
    if (name == u"top")
        return std::make_unique<SlideTransition>(SlideSide::top);
    if (name == u"flip")
        return std::make_unique<FlipTransition>();
    return nullptr;
}

FlipTransition::FlipTransition()
    : Transition(flip_speed)
{
}

std::unique_ptr<Transition> FlipTransition::clone() const
{
    return std::make_unique<FlipTransition>();
}

} // namespace gui
