#pragma once

// Animated changes between two 16-bit pictures: the one that goes (`from`) and the one that
// comes (`to`). The owner advances a transition once per frame and draws it while it runs.

#include "gui/graphics/pair.h"
#include "gui/graphics/pixel_ops.h"
#include "gui/graphics/render_surface.h"

#include <memory>
#include <string_view>

namespace gui {

class Transition {
public:
    static constexpr double default_speed = 1.1875;

    virtual ~Transition() = default;
    Transition(const Transition&) = delete;
    Transition& operator=(const Transition&) = delete;

    // A new transition of the same kind in its initial state.
    virtual std::unique_ptr<Transition> clone() const = 0;
    // Takes the given surfaces by exchange, leaving the caller's empty. A direction of +1 plays
    // forward from progress 0, -1 backward from 1; 0 starts at 1 and ends at the first advance.
    virtual void start(RenderSurface* from, int direction, RenderSurface* to);
    // Draws the current frame with its top-left corner at the offset of the target.
    virtual void apply(RenderTarget& target, Pair offset) = 0;

    // Moves the progress by speed x 5 x direction x dt; at the end the direction becomes 0 and
    // both surfaces are freed.
    void advance(double dt);
    // Turns a running play around from where it stands: a half-played show becomes a hide.
    void reverse() { play_direction = -play_direction; }

    int direction() const { return play_direction; }
    double progress() const { return play_progress; }
    double speed() const { return play_speed; }
    bool finished() const { return play_direction == 0; }

    const PixelOp& op() const { return *incoming_op; }
    void set_op(std::unique_ptr<PixelOp> op);
    RenderSurface& from() { return outgoing; }
    RenderSurface& to() { return incoming; }
    // For drawing tests and for owners that place a frame by hand.
    void set_progress(double progress) { play_progress = progress; }

protected:
    explicit Transition(double speed);

    int play_direction = 0;
    double play_progress = 0.0;
    double play_speed = default_speed;
    RenderSurface outgoing;
    RenderSurface incoming;
    std::unique_ptr<PixelOp> incoming_op;
};

// The new picture grows from the centre, slowly at first.
class ScaleTransition final : public Transition {
public:
    ScaleTransition();
    std::unique_ptr<Transition> clone() const override;
    void apply(RenderTarget& target, Pair offset) override;
};

// The new picture overshoots to about 124 % and settles at its size.
class PopTransition final : public Transition {
public:
    PopTransition();
    std::unique_ptr<Transition> clone() const override;
    void apply(RenderTarget& target, Pair offset) override;
};

enum class SlideSide { right = 0, bottom = 1, left = 2, top = 3 };

class SlideTransition final : public Transition {
public:
    explicit SlideTransition(SlideSide side);
    SlideSide side() const { return entry_side; }
    std::unique_ptr<Transition> clone() const override;
    void apply(RenderTarget& target, Pair offset) override;

private:
    SlideSide entry_side = SlideSide::right;
};

// The new picture grows from a start point while its centre travels to the centre.
class ZoomTransition final : public Transition {
public:
    explicit ZoomTransition(Pair start);
    Pair start_point() const { return launch_point; }
    std::unique_ptr<Transition> clone() const override;
    void apply(RenderTarget& target, Pair offset) override;

private:
    Pair launch_point;
};

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// A page turning on a horizontal axis, drawn in perspective row by row.
class FlipTransition final : public Transition {
public:
    FlipTransition();
    std::unique_ptr<Transition> clone() const override;
    void start(RenderSurface* from, int direction, RenderSurface* to) override;
    void apply(RenderTarget& target, Pair offset) override;

    bool back_side() const { return showing_back; }

private:
    Pair size;
    Vec3 left_from;
    Vec3 left_to;
    Vec3 right_from;
    Vec3 right_to;
    double half_from = 0.0;
    double half_to = 0.0;
    bool showing_back = false;
};

// "scale", "pop", "right", "bottom", "left", "top" or "flip", compared exactly; any other
// name gives none.
std::unique_ptr<Transition> create_transition(std::u16string_view name);

} // namespace gui
