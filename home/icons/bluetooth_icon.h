#pragma once

#include "home/icons/state_icon.h"

namespace gui {
class MultiNodeElement;
}

namespace home {

// Whether the Bluetooth radio is on: the indicator's child 0 when it is, 1 when it is off.
class BluetoothIcon final : public StateIcon {
public:
    BluetoothIcon(const gui::PropertiesImpl& skin, bool labelled, const std::u16string& link_path);

protected:
    void refresh() override;
    void clicked() override { open_settings(); }

private:
    gui::MultiNodeElement* indicator = nullptr;
};

} // namespace home
