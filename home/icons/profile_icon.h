#pragma once

#include "home/icons/state_icon.h"

namespace gui {
class MultiNodeElement;
}

namespace home {

// The sound profile as the indicator's child (ring, vibrate, silent); a click asks the home form
// for the profile menu.
class ProfileIcon final : public StateIcon {
public:
    ProfileIcon(const gui::PropertiesImpl& skin, bool labelled);

protected:
    void refresh() override;
    void clicked() override;

private:
    gui::MultiNodeElement* indicator = nullptr;
};

} // namespace home
