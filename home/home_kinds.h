#pragma once

// The element kinds the home screen adds to the built-in ones, registered for the life of a
// holder: "icon" (a system icon) and "icon_page" (the grid of home icons).

#include "gui/elements/node_registry.h"

namespace home {

class HomeKinds final {
public:
    HomeKinds();

private:
    gui::NodeKindRegistration icon;
    gui::NodeKindRegistration icon_page;
};

} // namespace home
