#pragma once

// The one application object: it owns the shell, keeps the stack of forms on screen, decides
// each frame whether to paint, paints the top form (over a dimmed snapshot when the top is an
// overlay), runs the transitions between forms and hands input to the top form.

#include "gui/elements/builtin_kinds.h"
#include "gui/elements/element.h"
#include "gui/graphics/colour.h"
#include "gui/graphics/font.h"
#include "gui/graphics/render_surface.h"
#include "gui/graphics/transition.h"
#include "gui/shell/application_listener.h"
#include "gui/shell/game_base.h"
#include "gui/shell/singleton.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace gui {

enum class Overlay { no, yes };

// The colour of the frame-time overlay for an average frame time: green up to 20 ms, yellow at
// 40, red from 60.
Colour frame_time_colour(double ms);
enum class Animate { no, yes };
// Whether a painted previous frame is itself a reason to paint again.
enum class PreviousPaint { ignored, counts };

class Application : private Singleton<Application> {
public:
    static constexpr int full_brightness = 256;
    static constexpr int overlay_brightness = 128;
    static constexpr int fade_step = 16;

    explicit Application(const std::u16string& name);
    ~Application();

    // Null when there is none.
    static Application* instance();

    void run() { shell->message_loop(); }

    void push_form(Element& form, Overlay overlay, Animate animate);
    // False, with nothing changed, when the form is not on the stack.
    bool remove_form(Element& form, Animate animate);
    void animate(double dt);
    bool needs_repaint(PreviousPaint previous) const;
    void paint_frame(RenderTarget& target);

    void dispatch_pointer_move(const PointerEvent& event);
    void dispatch_pointer(const PointerEvent& event);
    void dispatch_key(const KeyEvent& event);
    void dispatch_char(const std::u16string& character);

    void snapshot_form(Element& form);
    void place_form(Element& form);
    int last_plain_form_index() const;

    void enter_fullscreen(int orientation) { shell->enter_fullscreen(orientation); }
    void enter_windowed(bool task_bar_shown) { shell->enter_windowed(task_bar_shown); }
    void set_game_keys(bool on) { shell->set_game_keys(on); }
    void minimize() { shell->minimize(); }
    void restore() { shell->restore(); }
    void idle_until_input() { shell->idle_until_input(); }
    ClientRect client_rect() const { return shell->client_rect(); }
    void capture_screen() { shell->capture_screen(); }
    void quit();
    EditElement* focused_edit() const { return shell->focused_edit(); }
    void set_edit_focus(EditElement* element) { shell->set_edit_focus(element); }
    void ResolutionChanged() { shell->resolution_changed(); }

    ApplicationListener* listener() const { return app_listener; }
    void set_listener(ApplicationListener* listener) { app_listener = listener; }
    void set_repaint() { repaint = true; }
    const std::u16string& name() const { return application_name; }
    GameBase& game() { return *shell; }
    const Font& default_font() const { return font; }
    RenderSurface& snapshot() { return snapshot_surface; }
    int fade_level() const { return fade; }
    Transition* transition() const { return running_transition.get(); }
    std::size_t form_count() const { return stack.size(); }
    Element* top_form() const { return stack.empty() ? nullptr : stack.back().form; }
    bool is_on_stack(const Element& form) const;

private:
    struct StackEntry {
        Element* form = nullptr;
        bool overlay = false;
    };

    void push_overlay(Element& form);
    void push_plain(Element& form, bool animate);
    void remove_top(Element& form, bool animate);
    void start_transition(RenderSurface& from, int direction, Element& to);
    void end_transition();
    RenderSurface& snapshot_copy();
    void paint_stack(RenderTarget& target);
    void draw_frame_time(RenderTarget& target);
    Pair client_size() const;

    BuiltinKinds kinds;
    Colour background {0, 0, 0, 255};
    bool repaint = true;
    ApplicationListener* app_listener = nullptr;
    std::u16string application_name;
    std::vector<StackEntry> stack;
    RenderSurface snapshot_surface;
    int fade = full_brightness;
    std::unique_ptr<Transition> running_transition;
    // The memory of the last transition's two surfaces, handed to the next one so that starting
    // a transition makes no new full-screen surface.
    RenderSurface spare_from;
    RenderSurface spare_to;
    std::unique_ptr<GameBase> shell;
    Font font;
    std::deque<platform::DWORD> frame_samples;
    bool repainted = true;
};

} // namespace gui
