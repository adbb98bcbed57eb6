#pragma once

// A form with nothing to show that applies a skin or language choice from the frame loop: it
// is pushed by the menu's handler and, on its first frame on top, has every skin listener
// rebind over the choice, then takes itself off the stack. A choice is thus never applied
// inside the menu's own handler, whose rows the rebinding replaces.

#include "gui/elements/skin_element.h"
#include "gui/shell/skin_choice.h"
#include "gui/skin/properties.h"

namespace home {

class SkinReloadForm final : public gui::SkinListener, public gui::SkinElement {
public:
    SkinReloadForm(gui::Properties& properties, std::u16string program_key);
    ~SkinReloadForm() override;

    // Pushes the form; the choice is applied on its first frame on top.
    void apply(const gui::ChoiceChange& change);
    bool pending() const { return change.kind != gui::ChoiceChange::Kind::none; }

    void reload_skin(gui::PropertiesImpl&) override { }
    void life_cycle(double dt) override;

private:
    gui::Properties& choice;
    std::u16string program_key;
    gui::ChoiceChange change;
};

} // namespace home
