#pragma once

// A row of the program and settings chooser: the applet's icon or picture, its title and a
// check mark that follows the chooser's selection.

#include "device/applet.h"
#include "gui/elements/image_element.h"
#include "gui/elements/skin_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"
#include "home/icon_element.h"
#include "platform/types.h"

#include <vector>

namespace home {

class AppletItem final : public gui::ItemElement {
public:
    // The selection belongs to the chooser, which outlives its rows.
    AppletItem(const gui::PropertiesImpl& properties, const device::Applet& applet,
        const std::vector<bool>& check_bits);

    void update(gui::VListElement& list, gui::RowPlacement flag) override;

    IconElement* icon_node() const { return iconnode; }
    gui::ImageElement* picture() const { return image; }
    gui::Element* check_mark() const { return checked; }
    gui::TextElement* title() const { return name; }
    // The child whose picture the row shows, or null when it shows an icon.
    gui::ImageElement* picture_source() const { return source_image; }

private:
    void show_icon(const std::u16string& icon_key);
    void show_picture(const device::Applet& applet);

    IconElement* iconnode = nullptr;
    gui::TextElement* name = nullptr;
    gui::Element* checked = nullptr;
    gui::ImageElement* image = nullptr;
    platform::HICON icon = nullptr;
    gui::ImageElement* source_image = nullptr;
    const std::vector<bool>& check_bits;
};

} // namespace home
