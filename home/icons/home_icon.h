#pragma once

// The base of the home icons: one cell of the home pages, loaded from a skin node of its own,
// with the animated position the icon page moves it by and whether the user may delete it.

#include "foundation/stream.h"
#include "gui/elements/skin_element.h"

#include <string>
#include <string_view>

namespace gui {
class ButtonElement;
class TextElement;
} // namespace gui

namespace home {

class HomeIcon : public gui::SkinElement {
public:
    // Writes the icon's record of the pages file. The base writes nothing.
    virtual bool save(foundation::Writer& writer, int page);
    // The base has no delete mark.
    virtual void show_delete_mark(bool shown);

    bool removable() const { return deletable; }
    // The centre in the icon page's coordinates, where menus opened by the icon appear.
    gui::Pair centre() const;

    // The top-left corner, kept by the icon page relative to a page's top-left corner.
    double position_x = 0.0;
    double position_y = 0.0;

protected:
    // The node of the kind's own name becomes this icon's tree; raises
    // pelkor::NodeNotFoundInSkin when the skin lacks it.
    void load_icon_node(const gui::PropertiesImpl& skin, std::u16string_view node_name);
    void set_removable(bool removable) { deletable = removable; }

private:
    bool deletable = true;
};

// One record of the pages file: the page, the kind and the kind's parameter.
bool save_icon_record(
    foundation::Writer& writer, int page, const std::u16string& key, const std::u16string& parameter);

// The button's name of a node: "btn" followed by the node name without its ending "Icon".
std::u16string button_name(std::u16string_view node_name);

} // namespace home
