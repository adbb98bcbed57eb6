#include "gui/shell/application.h"

#include "foundation/log.h"
#include "gui/graphics/text.h"
#include "platform/state/clock.h"

#include <algorithm>
#include <cstdio>

namespace gui {

namespace {

Application* application_instance = nullptr;

void fill_all(RenderTarget& target, const FillOp& op)
{
    if (target.view() != nullptr)
        target.fill({0, 0}, {target.view()->width(), target.view()->height()}, op);
}

void fill_colour(RenderTarget& target, Colour colour)
{
    fill_all(target, SolidFillOp(pack565(colour)));
}

} // namespace

Colour frame_time_colour(double ms)
{
    // The ramps meet at yellow: 30 ms gives (159,255,64) and 50 ms gives (255,159,64).
    if (ms < 20)
        return {64, 255, 64, 255};
    if (ms < 40)
        return {static_cast<std::uint8_t>(64 + static_cast<int>(191 * (ms - 20) / 20)), 255, 64, 255};
    if (ms < 60)
        return {255, static_cast<std::uint8_t>(64 + static_cast<int>(191 * (1 - (ms - 40) / 20))), 64, 255};
    return {255, 64, 64, 255};
}

Application::Application(const std::u16string& name)
    : application_name(name)
{
    // Set before the shell is made, so instance() already answers while GameBase is being
    // constructed.
    application_instance = this;
    shell = std::make_unique<GameBase>(*this, name);
    font = Font(FontDesc(u"Tahoma", 10, 1));
    foundation::get_log() << "Application::Application() this=" << reinterpret_cast<std::uintptr_t>(this)
                          << "\n";
}

// The font, shell and surfaces are let go while instance() still answers; the pointer is cleared
// last. Clearing the stack drops pointers only, as the forms are not owned.
Application::~Application()
{
    foundation::get_log() << "Application::~Application()\n";
    frame_samples.clear();
    font = Font();
    shell.reset();
    running_transition.reset();
    snapshot_surface.recreate({0, 0});
    stack.clear();
    application_instance = nullptr;
}

Application* Application::instance()
{
    return application_instance;
}

void Application::quit()
{
    // Only posts the quit message; the message loop ends when it retrieves it.
    platform::PostQuitMessage(0);
}

[[gnu::hot]] Pair Application::client_size() const
{
    ClientRect rect = shell->client_rect();
    return {rect.width, rect.height};
}

[[gnu::hot]] void Application::place_form(Element& form)
{
    Pair size = client_size();
    form.place_x(0, size.x);
    form.place_y(0, size.y);
}

void Application::snapshot_form(Element& form)
{
    Pair size = client_size();
    snapshot_surface.recreate(size);
    place_form(form);
    // A form below an overlay is hidden, and rendering a hidden element draws nothing; its
    // content is what the snapshot must show.
    if (form.visible())
        form.render(snapshot_surface, {0, 0});
    else
        form.paint(snapshot_surface, {0, 0});
}

bool Application::is_on_stack(const Element& form) const
{
    for (const StackEntry& entry : stack)
        if (entry.form == &form)
            return true;
    return false;
}

// For a plain form under two overlays this gives 0; -1 means that no plain form is left.
int Application::last_plain_form_index() const
{
    for (std::size_t i = stack.size(); i-- > 0;)
        if (!stack[i].overlay)
            return static_cast<int>(i);
    return -1;
}

// The form goes on the stack only after the helpers have run, because they read stack.back() as
// the form being covered. The listener is called last and sees the new stack.
void Application::push_form(Element& form, Overlay overlay, Animate animate)
{
    repaint = true;
    place_form(form);
    if (stack.empty())
        form.set_visible(true);
    else if (overlay == Overlay::yes)
        push_overlay(form);
    else
        push_plain(form, animate == Animate::yes);
    stack.push_back({&form, overlay == Overlay::yes});
    if (app_listener != nullptr)
        app_listener->on_form_pushed(form);
}

void Application::push_overlay(Element& form)
{
    end_transition();
    StackEntry top = stack.back();
    // Over another overlay the snapshot is kept as it is: it already shows the plain form beneath,
    // which stays the background for both.
    if (!top.overlay)
        snapshot_form(*top.form);
    top.form->set_visible(false);
    form.show_animated(true);
}

void Application::push_plain(Element& form, bool animate)
{
    end_transition();
    // A clone is played, so the form's own animation object keeps its state.
    if (animate && form.visibility_animation() != nullptr)
        running_transition = form.visibility_animation()->clone();
    StackEntry top = stack.back();
    if (top.overlay) {
        if (running_transition == nullptr) {
            snapshot_surface.recreate({0, 0});
        } else {
            // The snapshot shows the screen as it looked: the dimmed background with the
            // overlay over it.
            fill_all(snapshot_surface, FadeOp(fade));
            top.form->render(snapshot_surface, {0, 0});
        }
        top.form->set_visible(false);
        form.set_visible(true);
        // The dimming is now in the snapshot's pixels or gone with it. Left at 128, the level
        // would darken the new form and its transition until paint_frame had raised it again.
        fade = full_brightness;
    } else {
        if (running_transition != nullptr)
            snapshot_form(*top.form);
        top.form->set_visible(false);
        form.set_visible(true);
    }
    if (running_transition != nullptr)
        start_transition(snapshot_copy(), 1, form);
}

// Starting a transition exchanges its source surface away, so a caller that must keep the snapshot
// passes this copy. The next call overwrites it.
RenderSurface& Application::snapshot_copy()
{
    spare_from.recreate(snapshot_surface.size());
    if (snapshot_surface.view() != nullptr)
        snapshot_surface.draw(spare_from, {0, 0}, CopyOp());
    return spare_from;
}

// Needs a running transition. When the source is spare_from itself, the swap must be skipped: it
// would move the picture into the transition, where start empties it before use. The cache memory
// is offered before render_cache() is called, so that it can be used there.
void Application::start_transition(RenderSurface& from, int direction, Element& to)
{
    // The memory of the last transition: the form's cache is made in it, and the transition
    // gives the snapshot the rest in exchange for its pixels, so neither is made anew.
    if (&from != &spare_from)
        running_transition->from().swap(spare_from);
    to.offer_cache_memory(spare_to);
    running_transition->start(&from, direction, &to.render_cache());
}

// Also cuts short a transition in mid-play, which is why pushes and removals call it before they
// set up their own. The surfaces are emptied first, so the spares carry over memory but no pixels.
void Application::end_transition()
{
    if (running_transition == nullptr)
        return;
    running_transition->from().empty_keeping_memory();
    running_transition->to().empty_keeping_memory();
    spare_from.swap(running_transition->from());
    spare_to.swap(running_transition->to());
    running_transition.reset();
}

bool Application::remove_form(Element& form, Animate animate)
{
    auto found
        = std::find_if(stack.begin(), stack.end(), [&form](const StackEntry& e) { return e.form == &form; });
    if (found == stack.end())
        return false;
    repaint = true;
    // The form is still on the stack during this call. The listener must not change the stack,
    // because the iterator found is used afterwards.
    if (app_listener != nullptr)
        app_listener->on_form_removed(form);
    // A form below the top is not on screen, so it goes without a transition and the top stays as
    // it is.
    if (found + 1 != stack.end()) {
        form.set_visible(false);
        stack.erase(found);
        return true;
    }
    remove_top(form, animate == Animate::yes);
    return true;
}

void Application::remove_top(Element& form, bool animate)
{
    bool was_overlay = stack.back().overlay;
    stack.pop_back();
    if (stack.empty())
        return;
    end_transition();
    StackEntry top = stack.back();
    // An overlay leaves without a transition. Over a plain form the fade level is left alone, and
    // paint_frame brightens the form from there, from 128 to 256 in eight steps.
    if (was_overlay) {
        form.set_visible(false);
        if (top.overlay) {
            top.form->show_animated(true);
        } else {
            snapshot_surface.recreate({0, 0});
            top.form->set_visible(true);
        }
    } else {
        if (animate && form.visibility_animation() != nullptr)
            running_transition = form.visibility_animation()->clone();
        if (top.overlay) {
            // The plain form pushed over this overlay dropped or redrew the snapshot, so the
            // background is taken again from the nearest plain form.
            int plain = last_plain_form_index();
            if (plain >= 0)
                snapshot_form(*stack[static_cast<std::size_t>(plain)].form);
            top.form->show_animated(true);
        } else {
            top.form->set_visible(true);
            if (running_transition != nullptr)
                snapshot_form(*top.form);
        }
        if (running_transition != nullptr) {
            // The transition takes the pixels it is given; an overlay on top still needs the
            // snapshot as its dimmed background once the transition is over.
            if (top.overlay) {
                // Played backward, the form being removed takes the incoming role and shrinks or
                // slides away, uncovering the picture of what lies below.
                start_transition(snapshot_copy(), -1, form);
            } else {
                start_transition(snapshot_surface, -1, form);
            }
        }
        // Hidden only now, because start_transition has to render the form and a hidden one draws
        // nothing.
        form.set_visible(false);
    }
    place_form(*top.form);
}

[[gnu::hot]] void Application::animate(double dt)
{
    if (running_transition != nullptr) {
        running_transition->advance(dt);
        if (running_transition->finished())
            end_transition();
        repaint = true;
        if (running_transition != nullptr)
            return;
    }
    if (stack.empty())
        return;
    Element& top = *stack.back().form;
    place_form(top);
    top.life_cycle(dt);
}

[[gnu::hot]] bool Application::needs_repaint(PreviousPaint previous) const
{
    if (!stack.empty() && (stack.back().form->dirty() || stack.back().form->layout_pending()))
        return true;
    if (repaint)
        return true;
    return previous == PreviousPaint::counts && repainted;
}

void Application::paint_frame(RenderTarget& target)
{
    // Read before the flag is cleared, and cleared before painting, so that a fade step or a form
    // drawn below can ask for the next frame.
    repainted = needs_repaint(PreviousPaint::ignored);
    repaint = false;
    if (running_transition != nullptr) {
        fill_colour(target, background);
        running_transition->apply(target, {0, 0});
    } else if (stack.empty()) {
        fill_colour(target, background);
    } else {
        paint_stack(target);
    }
    if (stack.empty() || !stack.back().overlay) {
        fill_all(target, FadeOp(fade));
        // Tested before the step, so the frame that uses the final level is still painted. The
        // overlay fade in paint_stack does the same.
        if (fade != full_brightness)
            repaint = true;
        fade = std::min(full_brightness, fade + fade_step);
    }
    if (foundation::is_log_enabled())
        draw_frame_time(target);
}

void Application::paint_stack(RenderTarget& target)
{
    StackEntry top = stack.back();
    place_form(*top.form);
    if (top.overlay) {
        if (snapshot_surface.view() != nullptr)
            snapshot_surface.draw(target, {0, 0}, CopyOp());
        else
            fill_colour(target, background);
        // The dimming comes before the overlay is rendered, so it darkens the background only.
        fill_all(target, FadeOp(fade));
        if (fade != overlay_brightness)
            repaint = true;
        fade = std::max(overlay_brightness, fade - fade_step);
    }
    top.form->render(target, {0, 0});
}

void Application::draw_frame_time(RenderTarget& target)
{
    frame_samples.push_back(platform::GetTickCount());
    if (frame_samples.size() > 20)
        frame_samples.pop_front();
    target.fill({0, 0}, {150, 20}, FadeOp(128));
    if (frame_samples.size() >= 2) {
        // Twenty samples span 19 intervals: 323 ms between first and last gives 17.0 ms. The tick
        // count is unsigned, so the difference stays right when the counter wraps.
        double average = static_cast<double>(frame_samples.back() - frame_samples.front())
            / static_cast<double>(frame_samples.size() - 1);
        int tenths = static_cast<int>(average * 10);
        std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms";
        // Brackets mark a frame that was painted although nothing had asked for it.
        if (!repainted)
            text = "[" + text + "]";
        text += " " + std::to_string(RenderSurface::pixel_total() / 1000) + " Kp";
        std::u16string wide(text.begin(), text.end());
        draw_text(font, target, frame_time_colour(average), wide, {0, 0}, {160, 20}, HAlign::center,
            VAlign::vcenter, Ellipsis::off);
    }
    // The idle time that may follow must not enter the average, so measuring starts afresh with
    // the next frame.
    if (!repainted)
        frame_samples.clear();
}

// Input goes to the top form alone, also while a transition is running, and is dropped when the
// stack is empty.
void Application::dispatch_pointer_move(const PointerEvent& event)
{
    if (!stack.empty())
        stack.back().form->mouse_move(event);
}

void Application::dispatch_pointer(const PointerEvent& event)
{
    if (!stack.empty())
        stack.back().form->mouse_button(event);
}

void Application::dispatch_key(const KeyEvent& event)
{
    if (!stack.empty())
        stack.back().form->on_key(event);
}

void Application::dispatch_char(const std::u16string& character)
{
    if (!stack.empty())
        stack.back().form->on_char(character);
}

} // namespace gui
