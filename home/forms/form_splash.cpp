/*
 * Shows the gesture help as a list whose pages are made one by one in create_item. show() sets the
 * number of rows before it pushes the form. The title is translated in reload_skin, so each skin
 * load sets it on the newly bound element.
 */
#include "home/forms/form_splash.h"

#include "home/forms/gesture_rows.h"

namespace home {

FormSplash::FormSplash(gui::PropertiesImpl& properties)
    : Form(properties)
{
    reload_skin(properties);
}

void FormSplash::reload_skin(gui::PropertiesImpl& properties)
{
    load_form(properties, u"FormSplash");
    bind_button(btnBack, u"btnBack");
    bind_list(listGesture, u"listGesture");
    bind(title, u"title");
    title->set_text(properties.translate(u"GESTURE_TITLE"));
}

void FormSplash::show(bool shown)
{
    if (!shown) {
        close();
        return;
    }
    listGesture->reset(page_count);
    push(gui::Overlay::yes);
}

void FormSplash::on_click(gui::ButtonElement& button, const gui::ButtonEvent&)
{
    // Back ends the program, whether the help stands alone or over the home screen.
    if (&button == btnBack)
        if (auto* application = gui::Application::instance())
            application->quit();
}

void FormSplash::create_item(std::unique_ptr<gui::Element>& out, gui::VListElement&, int index)
{
    // The index fixes the order of the pages. page_count must equal the number of cases: a larger
    // count would give rows with out unset, a smaller one would drop the last page.
    switch (index) {
    case 0:
        out = std::make_unique<GestureRun>(skin());
        break;
    case 1:
        out = std::make_unique<GestureClose>(skin());
        break;
    case 2:
        out = std::make_unique<GestureTip>(skin());
        break;
    case 3:
        out = std::make_unique<GestureMenu>(skin());
        break;
    default:
        break;
    }
}

} // namespace home
