#pragma once

// One entry of a popup menu: a command or submenu name, the text it shows and how its row
// looks.

#include <cstdint>
#include <string>

namespace gui {

struct MenuItem {
    MenuItem() = default;
    MenuItem(std::u16string name, std::u16string text)
        : name(std::move(name))
        , text(std::move(text))
    {
    }

    std::u16string name;
    // Empty: the row shows the translation of the name.
    std::u16string text;
    // Empty: the menu's own row template.
    std::u16string element_template;
    std::uint8_t enabled = 1;
    std::uint8_t separator = 0;
    std::uint8_t checked = 0;
};

} // namespace gui
