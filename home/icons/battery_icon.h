#pragma once

#include "home/icons/state_icon.h"

namespace gui {
class ProgressElement;
}

namespace home {

// The battery's charge as a bar.
class BatteryIcon final : public StateIcon {
public:
    BatteryIcon(const gui::PropertiesImpl& skin, bool labelled);

protected:
    void refresh() override;
    void clicked() override { open_settings(); }

private:
    gui::ProgressElement* level = nullptr;
};

} // namespace home
