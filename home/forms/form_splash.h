#pragma once

// The gesture help: a titled list of four fixed pages on the stylus gestures and the menu.
// Its one button ends the program. It listens to no notifications.

#include "gui/elements/text_element.h"
#include "home/forms/form.h"

namespace home {

class FormSplash final : public Form {
public:
    static constexpr int page_count = 4;

    explicit FormSplash(gui::PropertiesImpl& properties);

    // True shows the help, false takes it off the stack.
    void show(bool shown);

    void reload_skin(gui::PropertiesImpl& properties) override;
    void on_click(gui::ButtonElement& button, const gui::ButtonEvent& event) override;
    void create_item(std::unique_ptr<gui::Element>& out, gui::VListElement& list, int index) override;

    gui::VListElement* list() const { return listGesture; }

private:
    gui::ButtonElement* btnBack = nullptr;
    gui::VListElement* listGesture = nullptr;
    gui::TextElement* title = nullptr;
};

} // namespace home
