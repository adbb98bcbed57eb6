#include "home/skin_reload_form.h"

#include "foundation/display_metrics.h"
#include "gui/shell/application.h"

namespace home {

SkinReloadForm::SkinReloadForm(gui::Properties& properties, std::u16string program_key)
    : SkinListener(properties)
    , choice(properties)
    , program_key(std::move(program_key))
{
    set_steps_every_frame(true);
}

SkinReloadForm::~SkinReloadForm()
{
    // Taken off without animation, since no later frame may reach a form that is being destroyed.
    if (gui::Application* application = gui::Application::instance())
        application->remove_form(*this, gui::Animate::no);
}

void SkinReloadForm::apply(const gui::ChoiceChange& made)
{
    change = made;
    if (gui::Application* application = gui::Application::instance())
        application->push_form(*this, gui::Overlay::yes, gui::Animate::yes);
}

void SkinReloadForm::life_cycle(double dt)
{
    SkinElement::life_cycle(dt);
    gui::Application* application = gui::Application::instance();
    if (!pending() || application == nullptr || application->top_form() != this
        || application->transition() != nullptr)
        return;
    // Copied and cleared first, so that pending() is already false while the choice is applied and
    // no later frame applies it twice.
    const gui::ChoiceChange applying = change;
    change = {};
    gui::apply_choice(choice, program_key, applying, foundation::get_display_metrics().dpi);
    application->remove_form(*this, gui::Animate::yes);
}

} // namespace home
