#pragma once

// A row of the contacts list: the contact's framed photo, its name and the check indicator
// of the shared selection.

#include "gui/elements/image_element.h"
#include "gui/elements/skin_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"

#include <vector>

namespace home {

class ContactItem final : public gui::ItemElement {
public:
    // The contact is the Device's kept one of the id; its photo is loaded into it. The row is a
    // copy of the template when one is given and can be copied, else loaded from the skin.
    ContactItem(const gui::PropertiesImpl& properties, int contact_id, const std::vector<bool>& check_bits,
        const gui::SkinElement* row_template = nullptr);

    // The skin's row node loaded once, for the rows of a list to copy.
    static std::unique_ptr<gui::SkinElement> load_template(const gui::PropertiesImpl& properties);

    void update(gui::VListElement& list, gui::RowPlacement flag) override;

private:
    gui::Element* checked = nullptr;
    gui::ImageElement* image = nullptr;
    gui::TextElement* name = nullptr;
    const std::vector<bool>& selection;
    gui::Picture frame;
};

} // namespace home
