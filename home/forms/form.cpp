/*
 * Gives the secondary forms their link to the skin and to the application's form stack. A derived
 * form calls load_form() and then the bind helpers, in that order, since the helpers look in the
 * loaded tree; push() and close() then show and remove it. Stack operations do nothing without an
 * Application.
 */
#include "home/forms/form.h"

#include "gui/elements/bind_child.h"
#include "gui/skin/pelkor.h"

#include <memory>

namespace home {

// Loads no tree; a derived constructor has to do that, as virtual calls from here would not reach
// its overrides.
Form::Form(gui::PropertiesImpl& properties)
    : SkinListener(properties)
    , form_skin(properties)
{
}

Form::~Form()
{
    // A form destroyed while on the stack must not leave the stack pointing at it.
    if (auto* application = gui::Application::instance())
        application->remove_form(*this, gui::Animate::no);
}

void Form::update_orientation()
{
    if (auto* application = gui::Application::instance())
        application->enter_fullscreen(application->client_rect().orientation);
}

void Form::on_click(gui::ButtonElement&, const gui::ButtonEvent&)
{
}

void Form::load_form(gui::PropertiesImpl& properties, std::u16string_view node)
{
    if (!load_from_skin(properties, node))
        pelkor::throw_node_not_found_in_skin(std::u16string(node));
}

void Form::bind_button(gui::ButtonElement*& out, std::u16string_view name)
{
    if (!gui::try_bind_child(out, *this, name, static_cast<gui::ButtonListener*>(this)))
        pelkor::throw_node_not_found(id(), std::u16string(name));
}

void Form::bind_list(gui::VListElement*& out, std::u16string_view name)
{
    gui::bind_child(out, *this, name);
    // A reload rebuilds the tree, so the adapter has to be set again with each bind.
    out->set_adapter(this);
}

void Form::push(gui::Overlay overlay)
{
    if (auto* application = gui::Application::instance())
        application->push_form(*this, overlay, gui::Animate::yes);
}

void Form::push_from(gui::Pair origin)
{
    // Set before push(), which starts the animated showing and would otherwise run without this
    // zoom.
    set_visibility_animation(std::make_unique<gui::ZoomTransition>(origin));
    push(gui::Overlay::yes);
}

void Form::close()
{
    if (auto* application = gui::Application::instance())
        application->remove_form(*this, gui::Animate::yes);
}

} // namespace home
